#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/gui/support/ChildProcess.h"

// The real demo-site program on a port of the system's choosing, for the
// length of one test. Construction returns once it listens; destruction
// stops it with SIGTERM by its PID (SIGKILL if it does not go).
class DemoSiteProcess {
 public:
  explicit DemoSiteProcess(const std::vector<std::string>& extraArguments = {},
                           const std::string& stderrPath = "/dev/null");
  DemoSiteProcess(const DemoSiteProcess&) = delete;
  DemoSiteProcess& operator=(const DemoSiteProcess&) = delete;
  ~DemoSiteProcess();

  int Port() const { return m_port; }
  guitest::ChildProcess& Process() { return m_process; }

  // A client of this server on 127.0.0.1.
  std::unique_ptr<httplib::Client> Client() const;

 private:
  // output is the pipe the program's standard output goes to.
  DemoSiteProcess(guitest::Pipe output, const std::vector<std::string>& extraArguments,
                  const std::string& stderrPath);

  guitest::ChildProcess m_process;
  // Kept open for the program's whole life, so that a later line it prints
  // never meets a closed pipe.
  guitest::LineReader m_stdout;
  int m_port = 0;
};
