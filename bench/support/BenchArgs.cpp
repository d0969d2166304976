/*
 * Walks argv with one cursor, m_at, which starts on the program name at index 0. Next moves the
 * cursor on, Value and IntValue step it over an option's value, and Rest and RestInGroups move it
 * past the end. Every problem goes through Usage, which prints and exits with 2, so a caller only
 * ever gets good values back.
 */
#include "bench/support/BenchArgs.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace benchsupport {

BenchArgs::BenchArgs(std::string program, std::string usage, int argc, char** argv)
    : m_program(std::move(program)), m_usage(std::move(usage)), m_args(argv, argv + argc) {}

bool BenchArgs::Next() {
  // The cursor stops at the size and never goes past it, so Next can be called again after the end
  // and keeps returning false.
  if (m_at < m_args.size()) ++m_at;
  return m_at < m_args.size();
}

// at() throws std::out_of_range once Rest has moved the cursor past the end.
const std::string& BenchArgs::Current() const { return m_args.at(m_at); }

std::string BenchArgs::Value() {
  // Usage exits before the cursor moves: with {"bench", "--n"} and the cursor at 1, 1 + 1 >= 2.
  if (m_at + 1 >= m_args.size()) Usage(Current() + " wants a value");
  return m_args[++m_at];
}

int BenchArgs::IntValue(int least) {
  // Taken before Value moves the cursor, because Current afterwards names the value, not the
  // option.
  const std::string& option = Current();
  const std::string text = Value();
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars skips no spaces and may stop early, so the end check turns away "12ms" and " 12".
  // Text too big for an int ("99999999999") gives result_out_of_range.
  if (error != std::errc() || end != text.data() + text.size() || value < least) {
    Usage(option + " wants a whole number of at least " + std::to_string(least) + ", not '" + text + "'");
  }
  return value;
}

std::vector<std::string> BenchArgs::Rest() {
  // After Next has returned false the cursor equals the size, and m_at + 1 would start past the
  // end.
  const std::size_t from = std::min(m_at + 1, m_args.size());
  std::vector<std::string> rest(m_args.begin() + static_cast<std::ptrdiff_t>(from), m_args.end());
  // Leaves Next returning false from now on.
  m_at = m_args.size();
  return rest;
}

std::vector<std::vector<std::string>> BenchArgs::RestInGroups(const std::string& separator) {
  std::vector<std::vector<std::string>> groups;
  std::vector<std::string> rest = Rest();
  if (rest.empty()) return groups;
  // One group is opened up front so that the words before the first separator have a place. Each
  // separator then opens the next group.
  groups.emplace_back();
  for (std::string& arg : rest) {
    if (arg == separator) groups.emplace_back();
    else groups.back().push_back(std::move(arg));
  }
  // Checked only after cutting: {"cmd", "--"} becomes {{"cmd"}, {}}.
  for (const std::vector<std::string>& group : groups) {
    if (group.empty()) Usage("nothing before, between or after " + separator);
  }
  return groups;
}

void BenchArgs::Usage(const std::string& problem) const {
  // No newline is added after the usage, so it must end its own last line.
  std::fprintf(stderr, "%s: %s\n%s", m_program.c_str(), problem.c_str(), m_usage.c_str());
  std::exit(2);
}

}  // namespace benchsupport
