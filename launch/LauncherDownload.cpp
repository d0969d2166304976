#include "launch/LauncherDownload.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "launch/DownloadProgressText.h"
#include "launch/ProgramImage.h"
#include "launch/StagedFile.h"
#include "platform/core/CodePage.h"

namespace {

constexpr char16_t kDownloadCaption[] = u"【下载失败】";
constexpr char16_t kFileCaption[] = u"【文件错误】";

std::u16string Wide(const std::string& utf8) { return codepage::Utf8ToWide(utf8); }

std::u16string Decimal(unsigned long value) { return Wide(std::to_string(value)); }

// The reason for a file error in the player's language; the system's own
// words, which are English, go to standard error only.
std::u16string FileErrorReason(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return u"没有写入权限";
    case EROFS: return u"所在磁盘是只读的";
    case ENOSPC: return u"磁盘空间不足";
    case EDQUOT: return u"超出了磁盘配额";
    case ENOENT: return u"目录不存在";
    case ENOTDIR: return u"路径中有一项不是目录";
    case ENAMETOOLONG: return u"路径太长";
    case EIO: return u"磁盘读写出错";
    case EFBIG: return u"文件太大";
    case EMFILE:
    case ENFILE: return u"打开的文件太多";
    default: return u"系统错误（错误码 " + Decimal(static_cast<unsigned long>(error)) + u"）";
  }
}

// What the player can do about a file error, when there is something to do.
std::u16string FileErrorHint(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      // The launcher keeps its client launcher in its own folder; a folder
      // installed for all users, or on a read-only disk, cannot take it.
      return u"\n请把登录器所在的文件夹移动到您可以写入的位置（例如您的主目录），再从那里启动登录器。";
    case ENOSPC:
    case EDQUOT: return u"\n请清理磁盘空间后重试。";
    default: return u"";
  }
}

// Names the file the player knows: the staged file has a made-up name and is
// already gone when the box appears, so its name would point nowhere.
DownloadFailure FileFailure(const StagedFile& file) {
  std::fprintf(stderr, "client launcher download: cannot save %s: %s\n", file.FinalPath().c_str(),
               std::strerror(file.Error()));
  return {kFileCaption, u"无法保存游戏启动器文件 " + Wide(file.FinalPath()) + u"：" +
                            FileErrorReason(file.Error()) + u"。" + FileErrorHint(file.Error())};
}

DownloadFailure DownloadBox(const std::u16string& sentence, const std::string& url) {
  return {kDownloadCaption, sentence + u"\n" + Wide(url)};
}

DownloadFailure NetworkFailure(const HttpGetResult& result, const std::string& url, std::uint64_t maxBytes) {
  // The box says what the player can act on; what the HTTP library said goes here.
  if (result.outcome == HttpGetResult::Outcome::BadStatus) {
    std::fprintf(stderr, "client launcher download from %s failed: status %ld\n", url.c_str(), result.status);
  } else if (result.outcome == HttpGetResult::Outcome::TooLarge) {
    std::fprintf(stderr, "client launcher download from %s failed: the body is longer than %llu bytes\n", url.c_str(),
                 static_cast<unsigned long long>(maxBytes));
  } else if (result.outcome != HttpGetResult::Outcome::Cancelled && !result.detail.empty()) {
    std::fprintf(stderr, "client launcher download from %s failed: %s\n", url.c_str(), result.detail.c_str());
  }
  switch (result.outcome) {
    case HttpGetResult::Outcome::ConnectFailed:
      return DownloadBox(u"无法连接到下载服务器，请检查网络后重试。", url);
    case HttpGetResult::Outcome::TimedOut:
      return DownloadBox(u"下载游戏启动器超时，请检查网络后重试。", url);
    case HttpGetResult::Outcome::BadStatus:
      return DownloadBox(u"下载游戏启动器失败，服务器返回状态码 " +
                             Decimal(static_cast<unsigned long>(result.status) & 0xFFFFFFFFul) + u"。",
                         url);
    case HttpGetResult::Outcome::TooLarge:
      return DownloadBox(u"游戏启动器文件超过了 " + FormatBytes(maxBytes) + u" 的上限，已停止下载，请稍后重试。", url);
    case HttpGetResult::Outcome::Cancelled: {
      DownloadFailure cancelled;
      cancelled.cancelled = true;
      return cancelled;
    }
    default:
      return DownloadBox(u"下载游戏启动器时传输中断，请重试。", url);
  }
}

DownloadFailure NotAProgram(const std::string& url, const std::string& why) {
  std::fprintf(stderr, "client launcher download from %s: the body is not a program this system can start: %s\n",
               url.c_str(), why.c_str());
  return DownloadBox(u"下载的文件不是本系统可以运行的游戏启动器，可能是下载服务器出错了，请稍后重试。", url);
}

// Gathers a body's first bytes and tells, once enough have come, whether
// they begin a program.
class HeadCheck {
 public:
  explicit HeadCheck(const ProgramFormats& formats) : m_formats(formats), m_size(formats.HeadSize()) {}

  // False once the bytes seen show that the body is no program.
  bool Take(std::string_view chunk) {
    if (m_head.size() >= m_size) return true;
    m_head.append(chunk.substr(0, m_size - m_head.size()));
    return m_head.size() < m_size || m_formats.Recognises(m_head);
  }
  // At the end of the body: whether all of a short one makes a program.
  bool Passed() const { return m_formats.Recognises(m_head); }

 private:
  const ProgramFormats& m_formats;
  std::size_t m_size;
  std::string m_head;
};

}  // namespace

LauncherDownload::LauncherDownload(std::string url, HttpGetOptions options, ProgramFormats formats)
    : m_url(std::move(url)), m_options(std::move(options)), m_formats(std::move(formats)) {}

std::optional<DownloadFailure> LauncherDownload::SaveTo(const std::u16string& targetPath,
                                                        const HttpProgressSink& progress) const {
  const std::string target = codepage::WideToUtf8(targetPath);
  if (const int removed = StagedFile::RemoveAbandoned(target)) {
    std::fprintf(stderr, "removed %d abandoned partial download(s) of %s\n", removed, target.c_str());
  }
  StagedFile file(target);
  if (!file.Open()) return FileFailure(file);

  HeadCheck head(m_formats);
  bool notAProgram = false;
  const HttpGetResult result = HttpGet(
      m_url, m_options,
      [&](std::string_view chunk) {
        if (!head.Take(chunk)) {
          notAProgram = true;
          return false;
        }
        return file.Write(chunk);
      },
      progress);
  if (notAProgram) return NotAProgram(m_url, "its first bytes show no program");
  if (result.outcome == HttpGetResult::Outcome::SinkFailed) return FileFailure(file);
  if (result.outcome != HttpGetResult::Outcome::Complete) return NetworkFailure(result, m_url, m_options.maxBodyBytes);
  if (result.bytes == 0) {
    std::fprintf(stderr, "client launcher download from %s: the body is empty\n", m_url.c_str());
    return DownloadBox(u"下载的游戏启动器是空文件，请稍后重试。", m_url);
  }
  if (!head.Passed()) return NotAProgram(m_url, "its bytes show no program");
  // The whole body, read back from the disk as the system will read it: a
  // program for another machine, one cut short or one whose interpreter is
  // missing would fail every later start.
  if (!file.Flush()) return FileFailure(file);
  if (const auto refusal = ProgramImage::Refusal(file.Descriptor(), m_formats)) return NotAProgram(m_url, *refusal);
  if (!file.Commit(0755)) return FileFailure(file);
  return std::nullopt;
}
