/*
 * Starts the demo site as a child process and returns only once the first line it prints begins
 * with "listening on ". A start that prints anything else, or nothing within 10 s, is dropped and
 * tried again every 200 ms for up to 30 s.
 */
#include "tests/e2e/DemoSite.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/e2e/PlayedSite.h"
#include "tests/gui/support/X11Probe.h"
#include "tests/support/Wait.h"

using namespace std::chrono_literals;

DemoSite::DemoSite(Client client) {
  const bool listening = guitest::WaitFor(
      [this, client] {
        guitest::Pipe output = guitest::MakePipe();
        guitest::SpawnOptions options;
        options.stdinPath = "/dev/null";
        options.stdoutFd = output.write.Get();
        options.stderrPath = "/dev/null";
        std::vector<std::string> argv{DEMO_SITE_PATH, "--port", std::to_string(kSitePort)};
        if (client == Client::ArgvRecorder) argv.insert(argv.end(), {"--client", ARGV_RECORDER_PATH});
        m_process.emplace(argv, options);
        // Dropping the parent's write end leaves the child as the pipe's only writer.
        output.write.Reset();
        guitest::LineReader said(std::move(output.read));
        const auto line = said.ReadLine(10s);
        // rfind from position 0 can only match at the start, so this is a prefix test.
        if (line && line->rfind("listening on ", 0) == 0) {
          m_stdout.emplace(std::move(said));
          return true;
        }
        // The failed start is forgotten, so the next try emplaces a fresh process.
        m_process.reset();
        return false;
      },
      30s, 200ms);
  if (!listening) throw std::runtime_error("the demo site did not start");
}
