/*
 * Starts demo-site with --port 0 and learns the port the system chose from the first line of its
 * standard output. The private delegating constructor creates the pipe first, so m_process and
 * m_stdout can both be built from its ends.
 */
#include "DemoSiteProcess.h"

#include <stdexcept>
#include <utility>

namespace {

std::vector<std::string> CommandLine(const std::vector<std::string>& extraArguments) {
  std::vector<std::string> argv{DEMO_SITE_PATH, "--port", "0"};
  argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
  return argv;
}

guitest::SpawnOptions Options(int stdoutFd, const std::string& stderrPath) {
  guitest::SpawnOptions options;
  options.stdinPath = "/dev/null";
  options.stdoutFd = stdoutFd;
  options.stderrPath = stderrPath;
  return options;
}

}  // namespace

DemoSiteProcess::DemoSiteProcess(const std::vector<std::string>& extraArguments, const std::string& stderrPath)
    : DemoSiteProcess(guitest::MakePipe(), extraArguments, stderrPath) {}

DemoSiteProcess::DemoSiteProcess(guitest::Pipe output, const std::vector<std::string>& extraArguments,
                                 const std::string& stderrPath)
    : m_process(CommandLine(extraArguments), Options(output.write.Get(), stderrPath)),
      m_stdout(std::move(output.read)) {
  // Only the child may hold the write end, or the end of its output would
  // never be seen.
  output.write.Reset();
  const auto line = m_stdout.ReadLine(std::chrono::seconds(10));
  const std::string prefix = "listening on 127.0.0.1:";
  if (!line || line->rfind(prefix, 0) != 0) {
    throw std::runtime_error("demo-site did not say where it listens; it said: " + line.value_or("nothing"));
  }
  m_port = std::stoi(line->substr(prefix.size()));
}

DemoSiteProcess::~DemoSiteProcess() {
  // SIGTERM, then SIGKILL by its PID if it has not stopped in time.
  m_process.Terminate(std::chrono::seconds(5));
}

// Makes a new client on each call, with a 5-second connect limit and a 10-second read limit, so a
// hung server fails the test instead of stalling it.
std::unique_ptr<httplib::Client> DemoSiteProcess::Client() const {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", m_port);
  client->set_connection_timeout(5);
  client->set_read_timeout(10);
  return client;
}
