#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/UniqueFd.h"

// A file written under a temporary name in the directory of its final path
// and moved onto that path only when it is complete, so that a reader never
// finds a partial file there. A staged file that is not committed is removed.
// While it is open it holds an exclusive lock (flock) on itself: a staged
// file that nobody holds was left by a writer that was killed.
// Paths are UTF-8. Failing calls return false and leave errno in Error().
class StagedFile {
 public:
  explicit StagedFile(std::string finalPath);
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  // Removes the staged files for finalPath that no writer holds, only those
  // of this user and of this class's own naming; gives how many went.
  static int RemoveAbandoned(const std::string& finalPath);

  bool Open();
  // Small pieces are gathered in memory and written in large blocks, so a
  // write error may show only on a later Write or on Commit.
  bool Write(std::string_view bytes);
  // Writes out what is gathered, so that the whole file can be read back
  // through Descriptor() before it is committed.
  bool Flush() { return WritePending(); }
  // The staged file, open for reading and writing, while it is open.
  int Descriptor() const { return m_fd.Get(); }
  // Writes what is gathered, flushes the data to disk, gives it the mode, and
  // renames it onto the final path.
  bool Commit(unsigned mode);

  int Error() const { return m_error; }
  const std::string& FinalPath() const { return m_finalPath; }

 private:
  bool Fail();
  bool WriteOut(std::string_view bytes);
  bool WritePending();

  std::string m_finalPath;
  std::string m_tempPath;
  UniqueFd m_fd;
  std::string m_pending;
  // Bytes written to the file so far, and where the part whose writeback has
  // not been started yet begins.
  std::uint64_t m_written = 0;
  std::uint64_t m_writebackFrom = 0;
  int m_error = 0;
  bool m_committed = false;
};
