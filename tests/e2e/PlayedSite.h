#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "launch/SiteConfig.h"
#include "tests/unit/download/LocalHttpServer.h"

// The launcher's built-in site address and the path it downloads the client
// launcher from.
inline constexpr int kSitePort = site_config::kLoginSitePort;
inline constexpr const char* kSiteOrigin = site_config::kLoginSiteOrigin;
// The same server under another name, which a browser takes for another origin.
inline const std::string kOtherOrigin = "http://localhost:" + std::to_string(kSitePort);
inline constexpr char kRemoteLauncher[] = "/tarvekon/vmr_web/quelto_vmr_launch_1.exe";

// Script for the pages below: report(name, fields) asks for
// /report?page=name&field=value... on the page's own origin and gives the
// fetch's promise, so a page can go on once its report has arrived.
// describe(v) tells a string's value and of anything else its type.
inline constexpr char kReportScript[] =
    "<script>"
    "function report(name, fields) {"
    "  var query = new URLSearchParams(fields); query.set('page', name);"
    "  return fetch('/report?' + query.toString(), {cache: 'no-store'});"
    "}"
    "function describe(v) { return typeof v === 'string' ? 'string:' + v : typeof v; }"
    "</script>";

// What one page reported: its query parameters.
using Report = std::map<std::string, std::string>;

// A login site played by the test on the launcher's built-in address: HTML
// pages by path (the same under either host name), the reports their script
// sends back, and the client launcher download, answered with the argument
// recorder or with the status the test chooses.
class PlayedSite {
 public:
  struct Options {
    std::map<std::string, std::string> pages;
    int downloadStatus = 200;
    // What a download with status 200 gets; the argument recorder when unset.
    std::optional<std::string> downloadBody = std::nullopt;
    // How fast it goes out; 0 sends it at once.
    std::size_t downloadBytesPerSecond = 0;
    // Answers the download instead of all the above, when set.
    httplib::Server::Handler downloadHandler = nullptr;
  };
  explicit PlayedSite(Options options);

  // Waits until a page reported under name and gives what it reported.
  std::optional<Report> WaitForReport(const std::string& name,
                                      std::chrono::milliseconds deadline = std::chrono::seconds(20));
  bool Asked(const std::string& path) const;
  std::size_t TimesAsked(const std::string& path) const;

 private:
  Options m_options;
  std::string m_download;
  mutable std::mutex m_mutex;
  std::vector<Report> m_reports;
  std::optional<LocalHttpServer> m_server;
};

// The names in a folder, without descending into it.
std::set<std::string> FolderEntries(const std::string& folder);
// What the launcher added to its folder since before, besides its own output.
std::set<std::string> NewEntries(const std::set<std::string>& before, const std::string& folder);

// A login as the demo site hands it out, and the auth key the launcher makes of it.
inline constexpr char kLogin[] = R"({"uid":"20481","token":"tk9","server_id":"3","other":"x","sign":"s1"})";
// A sign-in page that hands the given script arguments to AppLogin at once
// and then reports what the call returned, as "returned".
std::string SignInPage(const std::string& arguments);
// A JavaScript string literal holding text, which has no quote or backslash.
std::string Quoted(const std::string& text);
