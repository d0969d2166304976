/*
 * Plays a login site on the launcher's fixed port with an embedded HTTP server. It serves pages
 * from the options map, a /report endpoint whose queries are stored as Reports, and the client
 * launcher download. Server threads append reports under m_mutex while WaitForReport polls them
 * from the test thread. The constructor retries binding until the port is free. TimesAsked counts
 * the server's logged requests by exact path.
 */
#include "tests/e2e/PlayedSite.h"

#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "tests/gui/support/X11Probe.h"
#include "tests/support/Wait.h"

namespace {

using namespace std::chrono_literals;

// Another program may hold the site's port for a moment (a test just ending,
// a demo site on its way out); a stuck one still fails the test.
constexpr auto kPortDeadline = 30s;

}  // namespace

// The download body comes from the options or, failing that, from the recorder file at
// ARGV_RECORDER_PATH. If neither is available, construction throws before any port is bound.
PlayedSite::PlayedSite(Options options) : m_options(std::move(options)) {
  if (m_options.downloadBody) {
    m_download = *m_options.downloadBody;
  } else if (!ReadWholeFile(ARGV_RECORDER_PATH, m_download)) {
    throw std::runtime_error("cannot read the argument recorder");
  }
  const auto routes = [this](httplib::Server& server) {
    // SO_REUSEADDR only: with the library's default SO_REUSEPORT a second
    // server on the same port would bind as well and take part of the
    // launcher's requests, instead of this one failing to start.
    server.set_socket_options([](int socket) {
      const int yes = 1;
      ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.Get("/report", [this](const httplib::Request& request, httplib::Response& response) {
      Report report;
      // When a parameter name repeats, each value overwrites the one before, so the last value is
      // kept.
      for (const auto& [name, value] : request.params) report[name] = value;
      {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.push_back(std::move(report));
      }
      response.set_header("Cache-Control", "no-store");
      response.set_content("", "text/plain");
    });
    // The download answer is chosen in order. A custom handler wins. Otherwise the body is
    // throttled only for status 200 with a nonzero rate. Otherwise the whole body is sent at once,
    // or the chosen status with a short text.
    if (m_options.downloadHandler) {
      server.Get(kRemoteLauncher, m_options.downloadHandler);
    } else if (m_options.downloadStatus == 200 && m_options.downloadBytesPerSecond) {
      ServeThrottled(server, kRemoteLauncher, m_download, m_options.downloadBytesPerSecond);
    } else {
      server.Get(kRemoteLauncher, [this](const httplib::Request&, httplib::Response& response) {
        if (m_options.downloadStatus == 200) {
          response.set_content(m_download, "application/octet-stream");
        } else {
          response.status = m_options.downloadStatus;
          response.set_content("no launcher here", "text/plain");
        }
      });
    }
    // Registered last because this pattern matches every path, and it must not shadow /report or
    // the download. A path missing from pages gets a 404.
    server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      const auto page = m_options.pages.find(request.path);
      if (page == m_options.pages.end()) {
        response.status = 404;
        return;
      }
      response.set_header("Cache-Control", "no-store");
      response.set_content(page->second, "text/html; charset=utf-8");
    });
  };
  // emplace throws runtime_error while the port is taken. The attempt repeats every 100ms until
  // kPortDeadline runs out.
  const bool bound = guitest::WaitFor(
      [&] {
        try {
          m_server.emplace(routes, kSitePort);
          return true;
        } catch (const std::runtime_error&) {
          return false;
        }
      },
      kPortDeadline, 100ms);
  if (!bound) {
    throw std::runtime_error("127.0.0.1:" + std::to_string(kSitePort) +
                             " stayed in use by another program (another tools/run or tools/test?)");
  }
}

std::optional<Report> PlayedSite::WaitForReport(const std::string& name, std::chrono::milliseconds deadline) {
  std::optional<Report> found;
  // Gives the first stored report whose page equals name. WaitFor's result is not needed, because
  // an empty optional already means the deadline passed.
  guitest::WaitFor(
      [&] {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (const Report& report : m_reports) {
          const auto page = report.find("page");
          if (page != report.end() && page->second == name) {
            found = report;
            return true;
          }
        }
        return false;
      },
      deadline);
  return found;
}

bool PlayedSite::Asked(const std::string& path) const { return TimesAsked(path) > 0; }

// m_server is always set once the constructor has returned. Only requests whose path equals the
// given one exactly are counted.
std::size_t PlayedSite::TimesAsked(const std::string& path) const {
  const auto requests = m_server->Requests();
  return static_cast<std::size_t>(
      std::count_if(requests.begin(), requests.end(), [&](const auto& request) { return request.path == path; }));
}

std::set<std::string> FolderEntries(const std::string& folder) {
  std::set<std::string> names;
  // Takes names only, files and folders alike, with no recursion.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

std::set<std::string> NewEntries(const std::set<std::string>& before, const std::string& folder) {
  std::set<std::string> added;
  for (const std::string& name : FolderEntries(folder)) {
    if (!before.contains(name) && name != "launcher.out" && name != "launcher.err") added.insert(name);
  }
  return added;
}

std::string SignInPage(const std::string& arguments) {
  // The arguments are placed raw into the script as JavaScript. The result is reported as
  // string:value, or as its type for anything else.
  return std::string("<!doctype html>") + kReportScript + "<script>var result = window.external.AppLogin(" +
         arguments + ");report('returned', {result: describe(result)});</script>";
}

// The text is wrapped in single quotes with nothing escaped.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }
