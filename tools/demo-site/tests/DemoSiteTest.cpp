// The demo site as the launcher and a player meet it: the real program on a
// loopback port, asked over HTTP.
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>

#include "DemoSiteProcess.h"
#include "LoginIssuer.h"
#include "tests/gui/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

namespace {

// Runs a program to its end; its exit code, or nullopt when it ran past the
// deadline (it is ended then).
std::optional<int> RunToEnd(const std::vector<std::string>& argv) {
  // The twenty-second deadline bounds each bad command line in BadCommandLinesAndTakenPortsFail,
  // so a site that starts serving instead of refusing fails that test rather than hanging it.
  return guitest::RunCommand(argv, {}, std::chrono::seconds(20)).exitCode;
}

// The one download path the site answers; UnknownPathsAreNotFound checks that near misses, such as
// launch_2 or the dot before exe replaced, give 404.
constexpr char kDownloadPath[] = "/tarvekon/vmr_web/quelto_vmr_launch_1.exe";

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // Counts non-overlapping occurrences: after each hit the search resumes past the whole match, so
  // CountOf("aaaa", "aa") is 2, not 3.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

bool IsLowerHex(const std::string& text) {
  // An empty string also passes, since all_of holds on an empty range; the token check tests the
  // size separately.
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

Json::Value ParseJson(const std::string& text) {
  Json::CharReaderBuilder reader;
  Json::Value value;
  std::string errors;
  std::istringstream stream(text);
  // A failed parse marks the test failed but does not stop it, so callers still run their own
  // checks on the returned value.
  if (!Json::parseFromStream(reader, stream, &value, &errors)) ADD_FAILURE() << "not JSON: " << text;
  return value;
}

// Every byte value, then pseudo-random bytes: a text-mode or truncating
// transfer would change it.
std::string SampleClientBytes(std::size_t size) {
  std::string bytes;
  // Bytes 0 to 255 come first in order, including NUL, CR and LF.
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  // The fixed seed gives the same tail on every run, so SampleClientBytes(1000) equals the first
  // 1000 bytes of the 300 KiB sample.
  std::mt19937 random(42);
  while (bytes.size() < size) bytes.push_back(static_cast<char>(random() & 0xff));
  return bytes;
}

// One demo site for a test, serving a sample client launcher.
class DemoSiteTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, which this needs: m_dir exists before the client file
  // is written into it, m_clientPath is set before m_site gets it on its command line, and m_site
  // runs before m_client is made from it.
  DemoSiteTest()
      : m_clientBytes(SampleClientBytes(300 * 1024)),
        m_clientPath(WriteClient(m_dir / "client.bin", m_clientBytes)),
        m_site({"--client", m_clientPath}),
        m_client(m_site.Client()) {}

  // Static and returning the path so it can run inside the initialiser list, writing the file
  // before m_site starts.
  static std::string WriteClient(const std::string& path, const std::string& bytes) {
    WriteWholeFile(path, bytes);
    return path;
  }

  TempDir m_dir;
  std::string m_clientBytes;
  std::string m_clientPath;
  DemoSiteProcess m_site;
  std::unique_ptr<httplib::Client> m_client;
};

TEST_F(DemoSiteTest, SignInPageHandsTheLoginToTheLauncherOnly) {
  const auto page = m_client->Get("/micro/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  // rfind(prefix, 0) is 0 only when the header starts with the prefix, so a charset parameter
  // after text/html still passes.
  EXPECT_EQ(page->get_header_value("Content-Type").rfind("text/html", 0), 0u);
  const std::string& html = page->body;
  // Each part is only looked for somewhere in the page, not in any order or place.
  for (const char* part : {
           "<form", "id=\"username\"", "type=\"password\"",  // the sign-in form
           "/micro/api/login",                               // where it signs in
           "xxyyzz === 'Wibble'",                            // how it tells the launcher from a browser
           ".AppLogin(JSON.stringify(",                      // how it hands over the login
           "Morvale 登录器中打开",                           // what a browser user is told
           "href=\"/dembo/code.htm\"", "使用授权码登录",     // the code road
           "/static/morvale.css", "/static/crest.svg",
       }) {
    EXPECT_NE(html.find(part), std::string::npos) << "missing: " << part;
  }

  // What the page pulls in is there too, and the style is laid out for the
  // launcher's browser area.
  const auto css = m_client->Get("/static/morvale.css");
  ASSERT_TRUE(css);
  EXPECT_EQ(css->status, 200);
  EXPECT_EQ(css->get_header_value("Content-Type").rfind("text/css", 0), 0u);
  EXPECT_NE(css->body.find("width: 631px"), std::string::npos);
  EXPECT_NE(css->body.find("height: 446px"), std::string::npos);
  EXPECT_NE(css->body.find("overflow: hidden"), std::string::npos);
  const auto crest = m_client->Get("/static/crest.svg");
  ASSERT_TRUE(crest);
  EXPECT_EQ(crest->status, 200);
  // An exact match, unlike the prefix checks above, so the SVG type must come without parameters.
  EXPECT_EQ(crest->get_header_value("Content-Type"), "image/svg+xml");
  EXPECT_NE(crest->body.find("<svg"), std::string::npos);
}

TEST_F(DemoSiteTest, SiteRootAndBareFolderLeadToTheSignInPage) {
  // Both the root and /micro without its trailing slash must answer 302 with exactly /micro/ as
  // the location.
  for (const char* path : {"/", "/micro"}) {
    const auto response = m_client->Get(path);
    ASSERT_TRUE(response) << path;
    EXPECT_EQ(response->status, 302) << path;
    EXPECT_EQ(response->get_header_value("Location"), "/micro/") << path;
  }
}

TEST_F(DemoSiteTest, LoginApiReturnsTheFiveMembersSigned) {
  struct Case {
    const char* contentType;
    std::string body;
    std::string expectedName;
  };
  // JSON with and without a charset parameter, spaces trimmed from the ends of a name but kept
  // inside it, Chinese names, and form encoding whose percent-escaped UTF-8 and %20 decode to "李
  // 四".
  const Case cases[] = {
      {"application/json", R"({"username":"alice","password":"x"})", "alice"},
      {"application/json; charset=utf-8", R"({"username":"  Guild Master ","password":"p w"})", "Guild Master"},
      {"application/json", R"({"username":"张三","password":"密码"})", "张三"},
      {"application/x-www-form-urlencoded", "username=bob&password=secret", "bob"},
      {"application/x-www-form-urlencoded", "username=%E6%9D%8E%20%E5%9B%9B&password=1", "李 四"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const auto response = m_client->Post("/micro/api/login", c.body, c.contentType);
    ASSERT_TRUE(response);
    ASSERT_EQ(response->status, 200) << response->body;
    EXPECT_EQ(response->get_header_value("Content-Type").rfind("application/json", 0), 0u);
    const Json::Value login = ParseJson(response->body);
    ASSERT_TRUE(login.isObject());
    std::vector<std::string> members = login.getMemberNames();
    std::sort(members.begin(), members.end());
    // Sorting first makes this a check of the exact set of five names, whatever order the object
    // holds them in; any extra member fails it.
    EXPECT_EQ(members, (std::vector<std::string>{"other", "server_id", "sign", "token", "uid"}));
    for (const std::string& member : members) EXPECT_TRUE(login[member].isString()) << member;

    const std::string uid = login["uid"].asString();
    const std::string token = login["token"].asString();
    // The number comes from the trimmed name: "  Guild Master " must give UidForUser("Guild
    // Master").
    EXPECT_EQ(uid, UidForUser(c.expectedName));
    EXPECT_EQ(token.size(), 32u);
    EXPECT_TRUE(IsLowerHex(token)) << token;
    EXPECT_EQ(login["server_id"].asString(), "1");
    EXPECT_EQ(login["other"].asString(), c.expectedName);
    // The sign is recomputed from the returned members in the order uid, token, server id, name,
    // so the site and SignLogin must agree on that order.
    EXPECT_EQ(login["sign"].asString(), SignLogin(uid, token, "1", c.expectedName));
  }
}

TEST_F(DemoSiteTest, SameUserKeepsTheNumberButGetsAFreshToken) {
  // The body is built by plain concatenation, so only names without quotes or backslashes can be
  // passed.
  auto login = [&](const std::string& name) {
    const auto response =
        m_client->Post("/micro/api/login", R"({"username":")" + name + R"(","password":"pw"})", "application/json");
    EXPECT_TRUE(response && response->status == 200);
    // With no response a null value comes back; the EXPECT above is what reports that.
    return response ? ParseJson(response->body) : Json::Value();
  };
  const Json::Value first = login("carol");
  const Json::Value second = login("carol");
  const Json::Value other = login("dave");
  EXPECT_EQ(first["uid"], second["uid"]);
  // The token is one of the signed members, so a fresh token also changes the sign.
  EXPECT_NE(first["token"], second["token"]);
  EXPECT_NE(first["sign"], second["sign"]);
  EXPECT_NE(first["uid"], other["uid"]);
}

TEST_F(DemoSiteTest, LoginApiRejectsWhatItCannotSignIn) {
  struct Case {
    const char* contentType;
    std::string body;
  };
  // Each must give 400: a missing member, an empty or blank name, an empty password, non-string
  // members, a name with &, a quote or a newline, a 65-character name, a 257-character password,
  // broken or non-object JSON, form bodies missing a member, and an unknown content type.
  const Case cases[] = {
      {"application/json", R"({"username":"alice"})"},
      {"application/json", R"({"username":"","password":"x"})"},
      {"application/json", R"({"username":"   ","password":"x"})"},
      {"application/json", R"({"username":"alice","password":""})"},
      {"application/json", R"({"username":42,"password":"x"})"},
      {"application/json", R"({"username":"alice","password":["x"]})"},
      {"application/json", R"({"username":"a&b","password":"x"})"},
      {"application/json", R"({"username":"a\"b","password":"x"})"},
      {"application/json", R"({"username":"a\nb","password":"x"})"},
      {"application/json", R"({"username":")" + std::string(65, 'n') + R"(","password":"x"})"},
      {"application/json", R"({"username":"alice","password":")" + std::string(257, 'p') + R"("})"},
      {"application/json", R"({"username":)"},
      {"application/json", R"(["alice","x"])"},
      {"application/x-www-form-urlencoded", "username=alice"},
      {"application/x-www-form-urlencoded", "password=x"},
      {"text/plain", "alice:x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const auto response = m_client->Post("/micro/api/login", c.body, c.contentType);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 400);
    // The error comes back as JSON even when the request was not JSON.
    const Json::Value error = ParseJson(response->body);
    EXPECT_TRUE(error["error"].isString() && !error["error"].asString().empty()) << response->body;
  }
}

TEST_F(DemoSiteTest, DownloadServesTheClientFileAsItIsNow) {
  const auto response = m_client->Get(kDownloadPath);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->get_header_value("Content-Type"), "application/octet-stream");
  // Compared with == rather than EXPECT_EQ so that a mismatch prints sizes, not 300 KiB of bytes.
  EXPECT_TRUE(response->body == m_clientBytes) << "served " << response->body.size() << " bytes of "
                                               << m_clientBytes.size();

  // A rebuilt client is served without restarting the site.
  const std::string rebuilt = SampleClientBytes(1000) + "rebuilt";
  // Rewriting the file with a shorter body between two requests must change what is served, so the
  // file is read when it is asked for.
  WriteWholeFile(m_clientPath, rebuilt);
  const auto again = m_client->Get(kDownloadPath);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
  EXPECT_TRUE(again->body == rebuilt);
}

TEST(DemoSiteDownloadTest, NoReadableClientIsNotFound) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  // No --client, a path that does not exist, and a directory; each site must still start and
  // answer the download with 404.
  const std::vector<std::vector<std::string>> commandLines = {
      {},
      {"--client", dir / "missing.exe"},
      {"--client", dir / "folder"},
  };
  for (const auto& arguments : commandLines) {
    // back() is the path given to --client and names the case in failures.
    SCOPED_TRACE(arguments.empty() ? "no --client" : arguments.back());
    DemoSiteProcess site(arguments);
    const auto response = site.Client()->Get(kDownloadPath);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 404);
  }
}

TEST_F(DemoSiteTest, CodeRoadOffersAFreshCodeAndTheNeedCodeVariant) {
  // The code is twelve capital letters or digits in a hidden input; two loads of the page must
  // give different codes.
  const std::regex codeField(R"re(<input type="hidden" name="code" value="([A-Z0-9]{12})">)re");
  std::vector<std::string> codes;
  for (int i = 0; i < 2; ++i) {
    const auto page = m_client->Get("/dembo/code.htm");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // A GET form, so that sending it opens exactly codeCallback.htm?code=<code>.
    EXPECT_NE(page->body.find(R"(<form method="get" action="/dembo/codeCallback.htm">)"), std::string::npos);
    // &amp; is the HTML escape of &, so the link opens codeCallback.htm?code=x&needCode=1.
    EXPECT_NE(page->body.find(R"(href="/dembo/codeCallback.htm?code=x&amp;needCode=1")"), std::string::npos);
    EXPECT_EQ(page->body.find("{{"), std::string::npos) << "a placeholder was left unfilled";
    std::smatch match;
    ASSERT_TRUE(std::regex_search(page->body, match, codeField));
    codes.push_back(match[1]);
  }
  EXPECT_NE(codes[0], codes[1]);

  struct Case {
    std::string path;
    const char* expected;
    const char* unexpected;
  };
  // A code just issued leads to the starting page; needCode=1, an empty code and no code lead to
  // the code entry page, and each case also checks that the other page's text is absent.
  const Case cases[] = {
      {"/dembo/codeCallback.htm?code=" + codes[0], "正在启动游戏", "请输入授权码"},
      {"/dembo/codeCallback.htm?code=x&needCode=1", "请输入授权码", "正在启动游戏"},
      {"/dembo/codeCallback.htm?code=", "请输入授权码", "正在启动游戏"},
      {"/dembo/codeCallback.htm", "请输入授权码", "正在启动游戏"},
  };
  for (const Case& c : cases) {
    const auto page = m_client->Get(c.path);
    ASSERT_TRUE(page) << c.path;
    EXPECT_EQ(page->status, 200) << c.path;
    EXPECT_NE(page->body.find(c.expected), std::string::npos) << c.path;
    EXPECT_EQ(page->body.find(c.unexpected), std::string::npos) << c.path;
  }
  // The code entry form leads back to the callback with the typed code.
  const auto entry = m_client->Get("/dembo/codeCallback.htm?code=x&needCode=1");
  ASSERT_TRUE(entry);
  EXPECT_NE(entry->body.find(R"(<form method="get" action="/dembo/codeCallback.htm">)"), std::string::npos);
  EXPECT_NE(entry->body.find(R"(name="code")"), std::string::npos);
}

TEST_F(DemoSiteTest, UnknownPathsAreNotFound) {
  // Routes match exactly: an X in place of a dot, an extra path segment, a slash-only folder or a
  // neighbouring launch file all give 404, and so does a GET of the login API.
  for (const char* path : {
           "/nope", "/micro/nope", "/micro/index.html", "/micro/api/login", "/static/", "/static/morvale.css.bak",
           "/dembo/", "/dembo/codeXhtm", "/dembo/code.htm/more", "/test/linksXhtm",
           "/tarvekon/vmr_web/quelto_vmr_launch_2.exe", "/tarvekon/vmr_web/quelto_vmr_launch_1Xexe",
           "/tarvekon/vmr_web/quelto_vmr_launch.exe",
       }) {
    const auto response = m_client->Get(path);
    ASSERT_TRUE(response) << path;
    EXPECT_EQ(response->status, 404) << path;
  }
}

TEST_F(DemoSiteTest, LinksPageHoldsTheAskedNumberOfAnchors) {
  struct Case {
    const char* query;
    std::size_t anchors;
  };
  // With no query the page holds 1000 anchors, as with n=1000, and n=0 gives none.
  for (const Case& c : {Case{"?n=0", 0}, Case{"?n=1", 1}, Case{"?n=1000", 1000}, Case{"", 1000}}) {
    const std::string path = std::string("/test/links.htm") + c.query;
    const auto page = m_client->Get(path);
    ASSERT_TRUE(page) << path;
    EXPECT_EQ(page->status, 200) << path;
    EXPECT_EQ(CountOf(page->body, "<a "), c.anchors) << path;
    EXPECT_EQ(CountOf(page->body, "</a>"), c.anchors) << path;
    if (c.anchors > 0) {
      // The closing quote keeps a shorter number from matching the start of a longer one, so this
      // finds the anchor numbered n itself.
      const std::string last = "from=" + std::to_string(c.anchors) + "\"";
      EXPECT_NE(page->body.find(last), std::string::npos) << path;
    }
  }
  // Negative, non-numeric, trailing junk, empty and 100001 are each refused with 400.
  for (const char* query : {"?n=-1", "?n=abc", "?n=12x", "?n=", "?n=100001"}) {
    const auto page = m_client->Get(std::string("/test/links.htm") + query);
    ASSERT_TRUE(page) << query;
    EXPECT_EQ(page->status, 400) << query;
  }
}

TEST_F(DemoSiteTest, FramesPageEmbedsTheInnerPageFromTheOtherOrigin) {
  const auto page = m_client->Get("/test/frames.htm");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  // The frame's source names localhost and the site's own port.
  const std::string innerUrl = "http://localhost:" + std::to_string(m_site.Port()) + "/test/frame-inner.htm";
  EXPECT_NE(page->body.find("<iframe id=\"inner\" src=\"" + innerUrl + "\""), std::string::npos) << page->body;

  // The frame's page as a browser asks for it, under the localhost name.
  const auto inner = m_client->Get("/test/frame-inner.htm", {{"Host", "localhost:" + std::to_string(m_site.Port())}});
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->status, 200);
  EXPECT_NE(inner->body.find("typeof window.external"), std::string::npos);
  EXPECT_NE(inner->body.find("window.external 已定义"), std::string::npos);
  EXPECT_NE(inner->body.find("window.external 未定义"), std::string::npos);
  EXPECT_NE(inner->body.find("postMessage"), std::string::npos);
}

TEST(DemoSiteLifeTest, LogsOneLinePerRequestAndStopsOnSignal) {
  // Both signals must end the site with exit code 0 and the same request log.
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    const std::string logPath = dir / "stderr.log";
    DemoSiteProcess site({}, logPath);
    {
      // One kept-alive connection for all three requests, left open at the
      // signal as a browser would leave it.
      auto client = site.Client();
      client->set_keep_alive(true);
      ASSERT_TRUE(client->Get("/micro/"));
      ASSERT_TRUE(client->Get("/nope"));
      ASSERT_TRUE(client->Post("/micro/api/login", R"({"username":"erin","password":"hunter2"})", "application/json"));

      const auto start = std::chrono::steady_clock::now();
      kill(site.Process().Pid(), signal);
      // WaitForExit allows four seconds, but the clock check below holds the stop to under three,
      // so a site that lingers on the open connection fails even if it exits within four.
      EXPECT_EQ(site.Process().WaitForExit(std::chrono::seconds(4)), 0);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    }
    std::string log;
    EXPECT_TRUE(ReadWholeFile(logPath, log));
    // Each request appears once, as the quoted method, path and protocol followed by status and a
    // space, so a doubled log line fails.
    EXPECT_EQ(CountOf(log, "\"GET /micro/ HTTP/1.1\" 200 "), 1u) << log;
    EXPECT_EQ(CountOf(log, "\"GET /nope HTTP/1.1\" 404 "), 1u) << log;
    EXPECT_EQ(CountOf(log, "\"POST /micro/api/login HTTP/1.1\" 200 "), 1u) << log;
    // The login body must not reach the log: the password must appear nowhere in it.
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << "the password went into the log";
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("HTTP/1.1\"") != std::string::npos) {
        EXPECT_EQ(line.rfind("127.0.0.1 \"", 0), 0u) << line;
      }
    }
  }
}

TEST(DemoSiteLifeTest, BadCommandLinesAndTakenPortsFail) {
  // A non-numeric, too large or negative port, a flag without its value, and an unknown flag must
  // each end with exit code 2.
  const std::vector<std::vector<std::string>> badCommandLines = {
      {"--port", "abc"}, {"--port", "70000"}, {"--port", "-1"}, {"--port"}, {"--bogus"}, {"--client"},
  };
  for (const auto& arguments : badCommandLines) {
    std::vector<std::string> argv{DEMO_SITE_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // front() names the case in failures; every list here has at least one member.
    EXPECT_EQ(RunToEnd(argv), 2) << arguments.front();
  }
  // A port another program holds is told in one line that says so.
  DemoSiteProcess first;
  const std::string taken = "127.0.0.1:" + std::to_string(first.Port());
  const guitest::CommandResult second =
      guitest::RunCommand({DEMO_SITE_PATH, "--port=" + std::to_string(first.Port())}, {}, std::chrono::seconds(20));
  EXPECT_EQ(second.exitCode, std::optional<int>(1));
  EXPECT_EQ(second.err, "demo-site: " + taken +
                            " is in use by another program (another tools/run or tools/test?); stop it and try again\n");
}

}  // namespace
