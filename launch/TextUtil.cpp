#include "launch/TextUtil.h"

#include "platform/core/CodePage.h"
#include "platform/core/ExecutablePath.h"

std::u16string GetProgramDirectory() {
  // The executable's folder as the system names it. The backslash rule of
  // ProgramDirectoryOf belongs to systems where "\\" separates folders; here
  // only "/" does, and a backslash is a letter of a folder's name: rewritten,
  // it would name another folder, where the client launcher would be looked
  // for, fetched into and started from.
  return codepage::Utf8ToWide(ExecutableDirectory());
}

std::u16string ProgramDirectoryOf(std::u16string_view executablePath) {
  std::u16string path(executablePath);
  for (char16_t& c : path) {
    if (c == u'\\') c = u'/';
  }
  const std::size_t slash = path.rfind(u'/');
  if (slash == std::u16string::npos) return {};
  path.resize(slash);
  return path;
}

void SplitString(const std::string& text, std::vector<std::string>& pieces, std::string separator) {
  if (text.empty() || separator.empty()) return;
  std::size_t start = text.find_first_not_of(separator);
  while (start != std::string::npos) {
    const std::size_t found = text.find(separator, start);
    const std::size_t end = found == std::string::npos ? text.size() : found;
    if (end > start) pieces.emplace_back(text, start, end - start);
    start = found == std::string::npos ? std::string::npos : found + separator.size();
  }
}

std::optional<std::string> WideToNarrow(const char16_t* text) {
  if (!text) return std::nullopt;
  return codepage::WideToThreadAnsi(text);
}

std::optional<std::u16string> NarrowToWide(const char* text) {
  if (!text) return std::nullopt;
  return codepage::ThreadAnsiToWide(text);
}

std::string WideToNarrow(std::u16string_view text) { return codepage::WideToThreadAnsi(text); }
std::u16string NarrowToWide(std::string_view text) { return codepage::ThreadAnsiToWide(text); }
