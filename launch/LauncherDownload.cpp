#include "launch/LauncherDownload.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "launch/StagedFile.h"
#include "platform/core/CodePage.h"

namespace {

constexpr char16_t kDownloadCaption[] = u"【下载失败】";
constexpr char16_t kFileCaption[] = u"【文件错误】";

std::u16string Wide(const std::string& utf8) { return codepage::Utf8ToWide(utf8); }

std::u16string Decimal(unsigned long value) { return Wide(std::to_string(value)); }

// The reason for a file error in the player's language where we know it, the
// system's own words otherwise.
std::u16string FileErrorReason(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return u"没有写入权限";
    case EROFS: return u"所在磁盘是只读的";
    case ENOSPC: return u"磁盘空间不足";
    case EDQUOT: return u"超出了磁盘配额";
    case ENOENT: return u"目录不存在";
    default: return Wide(std::strerror(error));
  }
}

// Names the file the player knows: the staged file has a made-up name and is
// already gone when the box appears, so its name would point nowhere.
DownloadFailure FileFailure(const StagedFile& file) {
  return {kFileCaption, u"无法保存游戏启动器文件 " + Wide(file.FinalPath()) + u"：" +
                            FileErrorReason(file.Error()) + u"。"};
}

DownloadFailure NetworkFailure(const HttpGetResult& result, const std::string& url) {
  const std::u16string where = Wide(url);
  const std::u16string detail = result.detail.empty() ? u"" : u"\n（" + Wide(result.detail) + u"）";
  switch (result.outcome) {
    case HttpGetResult::Outcome::ConnectFailed:
      return {kDownloadCaption, u"无法连接到下载服务器，请检查网络后重试。\n" + where + detail};
    case HttpGetResult::Outcome::TimedOut:
      return {kDownloadCaption, u"下载游戏启动器超时，请检查网络后重试。\n" + where + detail};
    case HttpGetResult::Outcome::BadStatus:
      return {kDownloadCaption, u"下载游戏启动器失败，服务器返回状态码 " +
                                    Decimal(static_cast<unsigned long>(result.status) & 0xFFFFFFFFul) +
                                    u"。\n" + where};
    default:
      return {kDownloadCaption, u"下载游戏启动器时传输中断，请重试。\n" + where + detail};
  }
}

}  // namespace

LauncherDownload::LauncherDownload(std::string url, HttpGetOptions options)
    : m_url(std::move(url)), m_options(std::move(options)) {}

std::optional<DownloadFailure> LauncherDownload::SaveTo(const std::u16string& targetPath) const {
  StagedFile file(codepage::WideToUtf8(targetPath));
  if (!file.Open()) return FileFailure(file);

  const HttpGetResult result =
      HttpGet(m_url, m_options, [&file](std::string_view chunk) { return file.Write(chunk); });
  if (result.outcome == HttpGetResult::Outcome::SinkFailed) return FileFailure(file);
  if (result.outcome != HttpGetResult::Outcome::Complete) return NetworkFailure(result, m_url);
  if (result.bytes == 0) {
    return DownloadFailure{kDownloadCaption, u"下载的游戏启动器是空文件，请稍后重试。\n" + Wide(m_url)};
  }
  if (!file.Commit(0755)) return FileFailure(file);
  return std::nullopt;
}
