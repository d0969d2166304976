#include "DemoSiteProcess.h"

#include <signal.h>

#include <stdexcept>

namespace {

std::vector<std::string> CommandLine(const std::vector<std::string>& extraArguments) {
  std::vector<std::string> argv{DEMO_SITE_PATH, "--port", "0"};
  argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
  return argv;
}

}  // namespace

DemoSiteProcess::DemoSiteProcess(const std::vector<std::string>& extraArguments, const std::string& stderrPath)
    : m_process(CommandLine(extraArguments), std::nullopt, stderrPath) {
  const auto line = m_process.ReadLine(std::chrono::seconds(10));
  const std::string prefix = "listening on 127.0.0.1:";
  if (!line || line->rfind(prefix, 0) != 0) {
    throw std::runtime_error("demo-site did not say where it listens; it said: " + line.value_or("nothing"));
  }
  m_port = std::stoi(line->substr(prefix.size()));
}

DemoSiteProcess::~DemoSiteProcess() {
  m_process.Signal(SIGTERM);
  // If it does not stop in time, ChildProcess kills it by its PID.
  m_process.WaitForExit(std::chrono::seconds(5));
}

std::unique_ptr<httplib::Client> DemoSiteProcess::Client() const {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", m_port);
  client->set_connection_timeout(5);
  client->set_read_timeout(10);
  return client;
}
