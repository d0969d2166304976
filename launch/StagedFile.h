#pragma once

#include <string>
#include <string_view>

#include "platform/core/UniqueFd.h"

// A file written under a temporary name in the directory of its final path
// and moved onto that path only when it is complete, so that a reader never
// finds a partial file there. A staged file that is not committed is removed.
// Paths are UTF-8. Failing calls return false and leave errno in Error().
class StagedFile {
 public:
  explicit StagedFile(std::string finalPath);
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  bool Open();
  bool Write(std::string_view bytes);
  // Flushes the data to disk, gives it the mode, and renames it onto the final path.
  bool Commit(unsigned mode);

  int Error() const { return m_error; }
  const std::string& FinalPath() const { return m_finalPath; }
  // The path the failing step worked on: the staged file, or the final path for the rename.
  const std::string& FailedPath() const { return m_failedPath; }

 private:
  bool Fail(const std::string& path);

  std::string m_finalPath;
  std::string m_tempPath;
  std::string m_failedPath;
  UniqueFd m_fd;
  int m_error = 0;
  bool m_committed = false;
};
