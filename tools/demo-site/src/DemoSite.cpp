#include "DemoSite.h"

#include <httplib.h>
#include <json/json.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

#include "LoginIssuer.h"
#include "SiteAssets.h"

namespace {

constexpr char kHtml[] = "text/html; charset=utf-8";
constexpr char kJson[] = "application/json; charset=utf-8";
constexpr char kLauncherDownloadPattern[] = R"(/tarvekon/vmr_web/quelto_vmr_launch_1\.exe)";
// The links page is there to time the launcher on big pages; beyond this it
// would only time the network.
constexpr int kMaxLinks = 100000;
constexpr int kDefaultLinks = 1000;

std::string_view ContentTypeFor(std::string_view name) {
  const auto dot = name.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot);
  if (extension == ".html" || extension == ".htm") return kHtml;
  if (extension == ".css") return "text/css; charset=utf-8";
  if (extension == ".js") return "text/javascript; charset=utf-8";
  if (extension == ".svg") return "image/svg+xml";
  return "application/octet-stream";
}

// Replaces every "{{key}}" in text with value.
std::string Fill(std::string text, std::string_view key, std::string_view value) {
  const std::string marker = "{{" + std::string(key) + "}}";
  for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size())) {
    text.replace(at, marker.size(), value);
  }
  return text;
}

// Pages are made for the demo and edited often, so a browser must never
// show a stale copy.
void ServeAsset(httplib::Response& response, std::string_view name, const std::string& body) {
  response.set_header("Cache-Control", "no-store");
  response.set_content(body, std::string(ContentTypeFor(name)).c_str());
}

// The pages are compiled in, so a missing one is a mistake in the build's
// list of them; the request then fails with status 500 instead of serving
// an empty page.
std::string AssetText(std::string_view name) {
  const auto body = FindSiteAsset(name);
  if (!body) throw std::runtime_error("no compiled-in page " + std::string(name));
  return std::string(*body);
}

void ServeAssetRoute(httplib::Server& server, const std::string& pattern, std::string name) {
  server.Get(pattern, [name](const httplib::Request&, httplib::Response& response) {
    ServeAsset(response, name, AssetText(name));
  });
}

std::string RandomCode() {
  static constexpr char kDigits[] = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kDigits - 2);
  std::string code(12, '0');
  for (char& c : code) c = kDigits[pick(random)];
  return code;
}

void SendJsonError(httplib::Response& response, int status, const std::string& message) {
  Json::Value body(Json::objectValue);
  body["error"] = message;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  response.status = status;
  response.set_content(Json::writeString(writer, body), kJson);
}

struct Credentials {
  std::string userName;
  std::string password;
};

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Reads the user name and password from a JSON object or a form body; on a
// malformed request returns false and says why in problem.
bool ReadCredentials(const httplib::Request& request, Credentials& credentials, std::string& problem) {
  const std::string contentType = request.get_header_value("Content-Type");
  if (contentType.rfind("application/json", 0) == 0) {
    Json::CharReaderBuilder reader;
    Json::Value body;
    std::string errors;
    std::istringstream stream(request.body);
    if (!Json::parseFromStream(reader, stream, &body, &errors) || !body.isObject()) {
      problem = "请求不是 JSON 对象";
      return false;
    }
    const Json::Value& user = body["username"];
    const Json::Value& password = body["password"];
    if (!user.isNull() && !user.isString()) {
      problem = "username 必须是字符串";
      return false;
    }
    if (!password.isNull() && !password.isString()) {
      problem = "password 必须是字符串";
      return false;
    }
    credentials.userName = user.asString();
    credentials.password = password.asString();
    return true;
  }
  // httplib has already decoded a url-encoded form body into the parameters.
  credentials.userName = request.get_param_value("username");
  credentials.password = request.get_param_value("password");
  return true;
}

void HandleLogin(const httplib::Request& request, httplib::Response& response) {
  Credentials credentials;
  std::string problem;
  if (!ReadCredentials(request, credentials, problem)) {
    SendJsonError(response, 400, problem);
    return;
  }
  const std::string userName(TrimBlanks(credentials.userName));
  problem = UserNameProblem(userName);
  if (problem.empty() && credentials.password.empty()) problem = "请输入密码";
  if (problem.empty() && credentials.password.size() > 256) problem = "密码太长";
  if (!problem.empty()) {
    SendJsonError(response, 400, problem);
    return;
  }
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  response.set_header("Cache-Control", "no-store");
  response.set_content(Json::writeString(writer, LoginResultToJson(IssueLogin(userName))), kJson);
}

void HandleLinks(const httplib::Request& request, httplib::Response& response) {
  int count = kDefaultLinks;
  if (request.has_param("n")) {
    const std::string text = request.get_param_value("n");
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || count < 0 || count > kMaxLinks) {
      response.status = 400;
      response.set_content("n must be a whole number from 0 to " + std::to_string(kMaxLinks) + "\n",
                           "text/plain; charset=utf-8");
      return;
    }
  }
  const std::string n = std::to_string(count);
  std::string page;
  page.reserve(200 + static_cast<std::size_t>(count) * 80);
  page += "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>链接测试 · " + n +
          "</title>\n<style>body{margin:0;padding:8px 12px;background:#0a1430;color:#d9c27e;"
          "font:12px/1.6 sans-serif}ol{columns:4;margin:0;padding-left:3em}"
          "a{color:#f0d890}</style></head>\n<body>\n<ol id=\"links\">\n";
  for (int i = 1; i <= count; ++i) {
    const std::string index = std::to_string(i);
    page += "<li><a href=\"/test/links.htm?n=" + n + "&amp;from=" + index + "\">链接 " + index +
            "</a></li>\n";
  }
  page += "</ol>\n</body></html>\n";
  response.set_header("Cache-Control", "no-store");
  response.set_content(page, kHtml);
}

// Reads the whole file; false when it cannot be opened or read.
bool ReadFile(const std::string& path, std::string& bytes) {
  // A folder opens like a file but reads as nothing.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

void WriteLogLine(const std::string& line) {
  // One write per line, so that lines from the server's threads never mix.
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

void InstallDemoSite(httplib::Server& server, const DemoSiteOptions& options) {
  server.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("/micro/");
  });
  server.Get("/micro", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("/micro/");
  });
  ServeAssetRoute(server, "/micro/", "micro/index.html");
  server.Post("/micro/api/login", HandleLogin);

  ServeAssetRoute(server, R"(/static/morvale\.css)", "static/morvale.css");
  ServeAssetRoute(server, R"(/static/crest\.svg)", "static/crest.svg");

  server.Get(R"(/dembo/code\.htm)", [](const httplib::Request&, httplib::Response& response) {
    // The code is made here rather than by script, so the page works in any
    // browser the launcher embeds.
    ServeAsset(response, "dembo/code.htm", Fill(AssetText("dembo/code.htm"), "CODE", RandomCode()));
  });
  server.Get(R"(/dembo/codeCallback\.htm)", [](const httplib::Request& request, httplib::Response& response) {
    // The launcher ignores addresses with needCode=, so the site must ask for
    // the code itself; the same goes for a callback that came without one.
    const bool needCode = request.has_param("needCode") || request.get_param_value("code").empty();
    const char* name = needCode ? "dembo/codeEntry.htm" : "dembo/codeCallback.htm";
    ServeAsset(response, name, AssetText(name));
  });

  server.Get(R"(/test/links\.htm)", HandleLinks);
  server.Get(R"(/test/frames\.htm)", [](const httplib::Request& request, httplib::Response& response) {
    // localhost and 127.0.0.1 are different origins to a browser, so the inner
    // page runs in a frame of another origin than this page.
    const std::string innerUrl =
        "http://localhost:" + std::to_string(request.local_port) + "/test/frame-inner.htm";
    ServeAsset(response, "test/frames.htm", Fill(AssetText("test/frames.htm"), "INNER_URL", innerUrl));
  });
  ServeAssetRoute(server, R"(/test/frame-inner\.htm)", "test/frame-inner.htm");

  const std::string clientPath = options.clientPath;
  server.Get(kLauncherDownloadPattern, [clientPath](const httplib::Request&, httplib::Response& response) {
    // Read on every request, so a rebuilt client is served without a restart.
    std::string bytes;
    if (clientPath.empty() || !ReadFile(clientPath, bytes)) {
      if (!clientPath.empty()) WriteLogLine("demo-site: cannot read the client launcher " + clientPath + "\n");
      response.status = 404;
      return;
    }
    response.set_content(std::move(bytes), "application/octet-stream");
  });

  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&,
                                                                  httplib::Response& response) {
    if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const std::string status = std::to_string(response.status);
    response.set_content("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + status +
                             "</title></head>\n<body><h1>" + status + "</h1><p>" +
                             (response.status == 404 ? "页面不存在。" : "请求无法处理。") +
                             "</p><p><a href=\"/micro/\">返回登录</a></p></body></html>\n",
                         kHtml);
    return httplib::Server::HandlerResponse::Handled;
  }));

  server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
    WriteLogLine(request.remote_addr + " \"" + request.method + " " + request.target + " " + request.version +
                 "\" " + std::to_string(response.status) + " " + std::to_string(response.body.size()) + "\n");
  });
}
