// The download on its own: what lands in the file, where redirects may lead,
// and which path a file error names.
#include <gtest/gtest.h>
#include <link.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "launch/LauncherDownload.h"
#include "launch/StagedFile.h"
#include "platform/core/CodePage.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"
#include "tests/unit/download/LocalHttpServer.h"

namespace {

namespace fs = std::filesystem;

// Only file names are collected, as a set, so a test can assert that nothing besides the expected
// entries, such as a leftover staged file, remains in the directory.
std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// Sets a fixed user agent and small timeout values, so a local server that stalls ends the test
// quickly instead of hanging it.
HttpGetOptions TestOptions() {
  HttpGetOptions options;
  options.userAgent = "download_tests";
  options.connectTimeoutSeconds = 5;
  options.lowSpeedSeconds = 2;
  return options;
}

// A program's bytes: the headers of an ELF image, then bytes of every value,
// NULs and line ends included, in no regular pattern.
std::string BinaryBody(std::size_t size) {
  // The fixed seed gives every run the same bytes, so a failing comparison can be reproduced.
  std::mt19937 random(20240611);
  std::string body = ElfBody(size);
  // Randomising starts after ElfHeadersSize() so the headers written by ElfBody stay intact and
  // the body still reads as an ELF image.
  for (std::size_t i = ElfHeadersSize(); i < size; ++i) body[i] = static_cast<char>(random());
  return body;
}

std::string ForMachine(std::string image, std::uint16_t machine) {
  // Overwrites only the two-byte machine field in the ELF header, at its offsetof position,
  // copying the value in host byte order; every other byte of the image is kept.
  std::memcpy(image.data() + offsetof(ElfW(Ehdr), e_machine), &machine, sizeof machine);
  return image;
}

// The handler captures body by value, so it keeps serving its own copy after the caller's string
// is gone.
void ServeAt(httplib::Server& server, const std::string& path, const std::string& body) {
  server.Get(path, [body](const httplib::Request&, httplib::Response& response) {
    response.set_content(body, "application/octet-stream");
  });
}

TEST(LauncherDownload, SavesEveryByteOfABodyThatSpansManyReads) {
  // Several times the transfer's read size, and not a multiple of it.
  const std::string body = BinaryBody(5 * 1024 * 1024 + 4321);
  const LocalHttpServer server([&](httplib::Server& s) { ServeAt(s, "/file", body); });
  const TempDir dir;

  // SaveTo returns an empty value on success; a failure carries a caption and a text to show.
  const auto failure = LauncherDownload(server.Url("/file"), TestOptions()).SaveTo(codepage::Utf8ToWide(dir / "a.exe"));

  // gtest evaluates the streamed message only when the assertion fails, so failure->text is read
  // only when a failure exists.
  ASSERT_FALSE(failure) << codepage::WideToUtf8(failure->text);
  std::string saved;
  ASSERT_TRUE(ReadWholeFile(dir / "a.exe", saved));
  EXPECT_EQ(saved.size(), body.size());
  // EXPECT_TRUE with == is used instead of EXPECT_EQ so a mismatch does not print megabytes of
  // binary into the log.
  EXPECT_TRUE(saved == body) << "the saved file differs from the served body";
  // Exactly one entry means the download left no staging file beside the committed target.
  EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"a.exe"});
}

TEST(LauncherDownload, FollowsARedirectToAnotherServer) {
  const std::string body = BinaryBody(70000);
  const LocalHttpServer target([&](httplib::Server& s) { ServeAt(s, "/moved/a.exe", body); });
  const LocalHttpServer origin([&](httplib::Server& s) {
    s.Get("/a.exe", [&](const httplib::Request&, httplib::Response& response) {
      // The redirect points at a second server on another port, so following it means opening a
      // new connection.
      response.set_redirect(target.Url("/moved/a.exe"), 302);
    });
  });
  const TempDir dir;

  const auto failure =
      LauncherDownload(origin.Url("/a.exe"), TestOptions()).SaveTo(codepage::Utf8ToWide(dir / "a.exe"));

  ASSERT_FALSE(failure) << codepage::WideToUtf8(failure->text);
  std::string saved;
  ASSERT_TRUE(ReadWholeFile(dir / "a.exe", saved));
  EXPECT_TRUE(saved == body);
  // One request to each server shows the redirect was followed once and nothing was requested
  // again.
  EXPECT_EQ(origin.Requests().size(), 1u);
  EXPECT_EQ(target.Requests().size(), 1u);
}

TEST(LauncherDownload, SavesNothingFromARedirectToAnotherScheme) {
  const TempDir secrets;
  std::ofstream(secrets / "secret") << "not for the network";
  const LocalHttpServer origin([&](httplib::Server& s) {
    s.Get("/a.exe", [&](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("file://" + (secrets / "secret"), 302);
    });
  });
  const TempDir dir;

  const auto failure =
      LauncherDownload(origin.Url("/a.exe"), TestOptions()).SaveTo(codepage::Utf8ToWide(dir / "a.exe"));

  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->caption, u"【下载失败】");
  // A refused redirect leaves neither the target nor any staged file behind.
  EXPECT_TRUE(Entries(dir.Path()).empty());
}

TEST(LauncherDownload, FileErrorNamesTheTargetPathAndAsksNothingOfTheServer) {
  const LocalHttpServer server([](httplib::Server& s) { ServeAt(s, "/a.exe", "MZ"); });
  const TempDir dir;
  // The parent directory "missing" is never created, so the target cannot be opened.
  const std::string target = dir / "missing/a.exe";

  const auto failure = LauncherDownload(server.Url("/a.exe"), TestOptions()).SaveTo(codepage::Utf8ToWide(target));

  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->caption, u"【文件错误】");
  EXPECT_NE(failure->text.find(codepage::Utf8ToWide(target)), std::u16string::npos)
      << codepage::WideToUtf8(failure->text);
  EXPECT_NE(failure->text.find(u"目录不存在"), std::u16string::npos);
  // No request reached the server: the file problem is found before the transfer starts.
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace

namespace {

// A binfmt_misc directory of the test's making: its status and one file per
// handler, written as the kernel writes them.
class BinfmtDirectory {
 public:
  // The status file gets a trailing newline, while each handler file is written exactly as given.
  BinfmtDirectory(const std::string& status, const std::vector<std::pair<std::string, std::string>>& handlers) {
    std::ofstream(m_dir / "status") << status << "\n";
    for (const auto& [name, text] : handlers) std::ofstream(m_dir / name) << text;
  }
  const std::string& Path() const { return m_dir.Path(); }

 private:
  TempDir m_dir;
};

// A handler in the binfmt_misc file format that matches on magic bytes at offset 0 and names
// /usr/bin/wine as interpreter.
constexpr char kWineHandler[] = "enabled\ninterpreter /usr/bin/wine\nflags: \noffset 0\nmagic 4d5a\n";

struct BodyCase {
  const char* name;
  std::string body;
  // An empty status means the test offers no binfmt directory at all, not a directory whose status
  // is empty.
  std::string binfmtStatus;
  std::vector<std::pair<std::string, std::string>> handlers;
  // Whether the body is expected to end up saved as the target, as opposed to being refused with
  // nothing written.
  bool committed;
};

TEST(LauncherDownload, CommitsOnlyABodyThatIsAProgramThisSystemCanStart) {
  // The length 8 is given explicitly because the literal contains NULs, and building from the
  // literal alone would stop at the first NUL.
  const std::string windowsProgram = std::string("MZ\x90\0\3\0\0\0", 8) + std::string(5000, '\0');
  const std::vector<BodyCase> cases = {
      {"ELF image", ElfBody(70000), "", {}, true},
      {"script", "#!/bin/sh\necho started\n", "", {}, true},
      {"Windows program, no handler", windowsProgram, "", {}, false},
      {"Windows program, Wine registered", windowsProgram, "enabled", {{"wine", kWineHandler}}, true},
      {"Windows program, handler disabled",
       windowsProgram,
       "enabled",
       {{"wine", std::string("disabled") + (kWineHandler + 7)}},
       false},
      {"Windows program, binfmt switched off", windowsProgram, "disabled", {{"wine", kWineHandler}}, false},
      {"Windows program, handler by extension only",
       windowsProgram,
       "enabled",
       {{"wine", "enabled\ninterpreter /usr/bin/wine\nflags: \nextension .exe\n"}},
       false},
      {"masked magic at an offset",
       std::string("ab\x01\x32") + std::string(100, 'z'),
       "enabled",
       {{"odd", "enabled\ninterpreter /x\nflags: \noffset 2\nmagic 0102\nmask ff0f\n"}},
       true},
      {"error page served with status 200",
       "<!DOCTYPE html><html><body>服务器维护中</body></html>",
       "",
       {},
       false},
      {"the first three bytes of an ELF magic", "\x7f" "EL", "", {}, false},
      {"ELF magic, then junk", std::string("\x7f" "ELF", 4) + std::string(5000, 'x'), "", {}, false},
      {"ELF image for another machine", ForMachine(ElfBody(70000), EM_AARCH64), "", {}, false},
      {"ELF image cut short, its length announced as whole", ElfBody(70000).substr(0, ElfHeadersSize() - 1), "", {},
       false},
      {"script whose interpreter is missing", "#!/nonexistent\necho started\n", "", {}, false},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own directory and server, so one case's handlers or leftovers cannot
    // affect the next.
    const BinfmtDirectory binfmt(c.binfmtStatus, c.handlers);
    const LocalHttpServer server([&](httplib::Server& s) { ServeAt(s, "/a.exe", c.body); });
    const TempDir dir;
    // For an empty status, the formats are read from dir / "none", a path that does not exist,
    // which stands for a system with no binfmt handlers.
    const LauncherDownload download(server.Url("/a.exe"), TestOptions(),
                                    ProgramFormats::FromBinfmtDirectory(c.binfmtStatus.empty() ? dir / "none" : binfmt.Path()));

    const auto failure = download.SaveTo(codepage::Utf8ToWide(dir / "a.exe"));

    if (c.committed) {
      ASSERT_FALSE(failure) << codepage::WideToUtf8(failure->text);
      std::string saved;
      ASSERT_TRUE(ReadWholeFile(dir / "a.exe", saved));
      EXPECT_TRUE(saved == c.body);
    } else {
      ASSERT_TRUE(failure);
      EXPECT_EQ(failure->caption, u"【下载失败】");
      // A refusal for content rather than transport uses the download-failure caption together
      // with this specific text.
      EXPECT_NE(failure->text.find(u"不是本系统可以运行的游戏启动器"), std::u16string::npos)
          << codepage::WideToUtf8(failure->text);
      EXPECT_TRUE(Entries(dir.Path()).empty());
    }
  }
}

TEST(LauncherDownload, RefusesABodyThatIsNoProgramFromItsFirstBytes) {
  // Far more than any buffer on the way holds: an error page as large as a
  // disk must not be fetched to the end before it is refused.
  constexpr std::size_t kLength = std::size_t{1} << 30;
  std::atomic<std::size_t> handedOut{0};
  const LocalHttpServer server([&](httplib::Server& s) {
    s.Get("/a.exe", [&](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(kLength, "text/html",
                                    [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      // Each chunk is at most 64 KiB of '<', a byte that cannot
                                      // begin an ELF image or a script.
                                      const std::string page(std::min<std::size_t>(length, 64 * 1024), '<');
                                      // This records the furthest point the provider has been
                                      // asked to produce, as a measure of how much the client
                                      // actually pulled.
                                      handedOut = offset + page.size();
                                      return sink.write(page.data(), page.size());
                                    });
    });
  });
  const TempDir dir;

  const auto failure = LauncherDownload(server.Url("/a.exe"), TestOptions()).SaveTo(codepage::Utf8ToWide(dir / "a.exe"));

  ASSERT_TRUE(failure);
  EXPECT_NE(failure->text.find(u"不是本系统可以运行的游戏启动器"), std::u16string::npos);
  // The body is refused from its first bytes, so the server produces only a small part of it and
  // nothing is written.
  EXPECT_LT(handedOut.load(), kLength / 16);
  EXPECT_TRUE(Entries(dir.Path()).empty());
}

TEST(LauncherDownload, RefusesABodyOverTheSizeCap) {
  constexpr std::size_t kCap = 64 * 1024;
  // Announcing more than the cap is refused before the body: the short body
  // sent here would otherwise end as a broken transfer.
  const RawSocketServer announced(TruncatedResponse(kCap + 1, 100));
  const LocalHttpServer server([&](httplib::Server& s) {
    // The growing body is kCap + 1 bytes, 65537, which is one byte over the cap.
    ServeThrottled(s, "/growing", ElfBody(kCap + 1), 1 << 30, false);
    // The exact body is 65536 bytes; a body of exactly the cap is allowed and committed.
    ServeThrottled(s, "/exact", ElfBody(kCap), 1 << 30, true);
  });
  HttpGetOptions options = TestOptions();
  options.maxBodyBytes = kCap;
  const struct {
    std::string url;
    bool committed;
  } cases[] = {{announced.Url("/a.exe"), false}, {server.Url("/growing"), false}, {server.Url("/exact"), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const TempDir dir;
    const auto failure = LauncherDownload(c.url, options).SaveTo(codepage::Utf8ToWide(dir / "a.exe"));
    if (c.committed) {
      EXPECT_FALSE(failure);
      EXPECT_EQ(fs::file_size(dir / "a.exe"), kCap);
    } else {
      ASSERT_TRUE(failure);
      // The refusal text states the cap in KB, 65536 / 1024 = 64, and ends with the URL on its own
      // line.
      EXPECT_EQ(failure->text, u"游戏启动器文件超过了 64 KB 的上限，已停止下载，请稍后重试。\n" + codepage::Utf8ToWide(c.url));
      EXPECT_TRUE(Entries(dir.Path()).empty());
    }
  }
}

TEST(LauncherDownload, ReportsProgressAndStopsAsSoonAsItsListenerAsks) {
  // Five seconds of body; stopped after a quarter of one.
  constexpr std::size_t kLength = 1000 * 1024;
  const LocalHttpServer server([&](httplib::Server& s) { ServeThrottled(s, "/a.exe", ElfBody(kLength), 200 * 1024); });
  const TempDir dir;
  std::vector<HttpProgress> seen;
  std::optional<std::chrono::steady_clock::time_point> askedToStop;

  const auto failure = LauncherDownload(server.Url("/a.exe"), TestOptions())
                           .SaveTo(codepage::Utf8ToWide(dir / "a.exe"), [&](const HttpProgress& progress) {
                             seen.push_back(progress);
                             // The listener allows the transfer until 50 KiB has arrived, then
                             // refuses on every later call.
                             if (progress.received < 50 * 1024) return true;
                             // Only the first refusal is timed, so the interval below measures the
                             // delay from the first stop request.
                             if (!askedToStop) askedToStop = std::chrono::steady_clock::now();
                             return false;
                           });
  const auto stopped = std::chrono::steady_clock::now();

  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->cancelled);
  EXPECT_TRUE(failure->text.empty()) << "the player cancelled: there is nothing to tell";
  ASSERT_TRUE(askedToStop);
  // The whole body would take about five seconds; stopping within one second shows the stop
  // request is acted on promptly rather than after the transfer ends.
  EXPECT_LT(stopped - *askedToStop, std::chrono::seconds(1));
  EXPECT_TRUE(Entries(dir.Path()).empty());
  ASSERT_FALSE(seen.empty());
  // The total reported by progress is the announced Content-Length of 1000 KiB.
  EXPECT_EQ(seen.back().total, std::optional<std::uint64_t>(kLength));
  // Progress is monotonic: the received count never goes down between calls.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1].received, seen[i].received);
}

TEST(StagedFile, RemovesOnlyTheAbandonedStagedFilesOfItsOwnTarget) {
  const TempDir dir;
  const std::string target = dir / "a.exe";
  StagedFile inUse(target);
  ASSERT_TRUE(inUse.Open());
  // While inUse is open, its staged file is the only entry, and this set captures its generated
  // name.
  const std::set<std::string> heldOpen = Entries(dir.Path());
  ASSERT_EQ(heldOpen.size(), 1u);
  // These two names follow the staged-file pattern: a dot, the target name, ".part-", and six
  // letters or digits.
  for (const char* name : {".a.exe.part-Ab12Cd", ".a.exe.part-x9Y8z7"}) std::ofstream(dir / name) << "abandoned";
  // The look-alikes are, in order: five characters, seven characters, another target, no leading
  // dot, a dot among the six characters, and the target itself. None of them may be removed.
  const std::set<std::string> lookAlikes = {".a.exe.part-Ab12C", ".a.exe.part-Ab12Cd7", ".b.exe.part-Ab12Cd",
                                            "a.exe.part-Ab12Cd", ".a.exe.part-Ab1.Cd", "a.exe"};
  for (const std::string& name : lookAlikes) std::ofstream(dir / name) << "not ours";
  // A directory with a matching name is not a staged file and is kept.
  fs::create_directory(dir / ".a.exe.part-Dir123");
  std::ofstream(dir / "elsewhere") << "kept";
  // A symlink with a matching name is kept, and so is the file it points to.
  fs::create_symlink(dir / "elsewhere", dir / ".a.exe.part-Lnk123");

  // The return value counts removed files: only the two abandoned ones.
  EXPECT_EQ(StagedFile::RemoveAbandoned(target), 2);

  std::set<std::string> expected = lookAlikes;
  expected.insert(heldOpen.begin(), heldOpen.end());
  expected.insert({".a.exe.part-Dir123", "elsewhere", ".a.exe.part-Lnk123"});
  EXPECT_EQ(Entries(dir.Path()), expected);
  EXPECT_TRUE(inUse.Write("still writable"));
  // The open staged file survived the cleanup, so it can still be written and committed with mode
  // 0644.
  EXPECT_TRUE(inUse.Commit(0644)) << "the file in use was left alone";
}

TEST(LauncherDownload, RemovesAbandonedStagedFilesBeforeItDownloads) {
  const LocalHttpServer server([](httplib::Server& s) { ServeAt(s, "/a.exe", ElfBody(1000)); });
  const TempDir dir;
  // A leftover from an earlier interrupted download of the same target, shaped like a staged file.
  std::ofstream(dir / ".a.exe.part-Kill9d") << std::string(100000, 'x');

  EXPECT_FALSE(LauncherDownload(server.Url("/a.exe"), TestOptions()).SaveTo(codepage::Utf8ToWide(dir / "a.exe")));

  // The leftover is gone and only the newly committed target remains.
  EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"a.exe"});
}

}  // namespace
