#pragma once

// A benchmark's command line, read one argument at a time. A benchmark is
// run by hand, so any problem with its command line ends it at once: the
// problem and the usage go to stderr and the exit code is 2.

#include <string>
#include <vector>

namespace benchsupport {

class BenchArgs {
 public:
  // `program` starts each problem's line; `usage` is printed after it as it
  // is, so it holds whole lines, the last one ended too.
  BenchArgs(std::string program, std::string usage, int argc, char** argv);

  // Steps to the next argument; false once there is none.
  bool Next();
  // The argument last stepped to. The reference stays valid, and keeps
  // naming that argument, while the rest are read.
  const std::string& Current() const;
  // The argument after the current option, which is stepped over.
  std::string Value();
  // Value() as a whole number of at least `least`.
  int IntValue(int least);
  // Every argument after the current one, all stepped over.
  std::vector<std::string> Rest();
  // Rest(), cut into the groups between the arguments equal to `separator`,
  // such as several commands each ended by "--": none when there is no
  // argument left. An empty group (a separator first, last or after
  // another) ends the program with the usage.
  std::vector<std::vector<std::string>> RestInGroups(const std::string& separator);

  [[noreturn]] void Usage(const std::string& problem) const;

 private:
  std::string m_program;
  std::string m_usage;
  std::vector<std::string> m_args;
  std::size_t m_at = 0;
};

}  // namespace benchsupport
