// The download on its own: what lands in the file, where redirects may lead,
// and which path a file error names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "launch/LauncherDownload.h"
#include "platform/core/CodePage.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"
#include "tests/unit/download/LocalHttpServer.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

HttpGetOptions TestOptions() {
  HttpGetOptions options;
  options.userAgent = "download_tests";
  options.connectTimeoutSeconds = 5;
  options.lowSpeedSeconds = 2;
  return options;
}

// Bytes of every value, NULs and line ends included, in no regular pattern.
std::string BinaryBody(std::size_t size) {
  std::mt19937 random(20240611);
  std::string body(size, '\0');
  for (char& c : body) c = static_cast<char>(random());
  return body;
}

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

  const auto failure = LauncherDownload(server.Url("/file"), TestOptions()).SaveTo(codepage::Utf8ToWide(dir / "a.exe"));

  ASSERT_FALSE(failure) << codepage::WideToUtf8(failure->text);
  std::string saved;
  ASSERT_TRUE(ReadWholeFile(dir / "a.exe", saved));
  EXPECT_EQ(saved.size(), body.size());
  EXPECT_TRUE(saved == body) << "the saved file differs from the served body";
  EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"a.exe"});
}

TEST(LauncherDownload, FollowsARedirectToAnotherServer) {
  const std::string body = BinaryBody(70000);
  const LocalHttpServer target([&](httplib::Server& s) { ServeAt(s, "/moved/a.exe", body); });
  const LocalHttpServer origin([&](httplib::Server& s) {
    s.Get("/a.exe", [&](const httplib::Request&, httplib::Response& response) {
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
  EXPECT_TRUE(Entries(dir.Path()).empty());
}

TEST(LauncherDownload, FileErrorNamesTheTargetPathAndAsksNothingOfTheServer) {
  const LocalHttpServer server([](httplib::Server& s) { ServeAt(s, "/a.exe", "MZ"); });
  const TempDir dir;
  const std::string target = dir / "missing/a.exe";

  const auto failure = LauncherDownload(server.Url("/a.exe"), TestOptions()).SaveTo(codepage::Utf8ToWide(target));

  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->caption, u"【文件错误】");
  EXPECT_NE(failure->text.find(codepage::Utf8ToWide(target)), std::u16string::npos)
      << codepage::WideToUtf8(failure->text);
  EXPECT_NE(failure->text.find(u"目录不存在"), std::u16string::npos);
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
