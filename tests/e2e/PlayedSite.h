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
  };
  explicit PlayedSite(Options options);

  // Waits until a page reported under name and gives what it reported.
  std::optional<Report> WaitForReport(const std::string& name,
                                      std::chrono::milliseconds deadline = std::chrono::seconds(20));
  bool Asked(const std::string& path) const;
  std::size_t TimesAsked(const std::string& path) const;

 private:
  Options m_options;
  std::string m_recorder;
  mutable std::mutex m_mutex;
  std::vector<Report> m_reports;
  std::optional<LocalHttpServer> m_server;
};

// The names in a folder, without descending into it.
std::set<std::string> FolderEntries(const std::string& folder);
