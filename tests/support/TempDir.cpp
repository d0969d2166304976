/*
 * Creates a uniquely named directory with mkdtemp; on destruction it removes the whole tree and
 * ignores every error.
 */
#include "tests/support/TempDir.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path().string()) {}

TempDir::TempDir(const std::string& base) : TempDir(base, "launcher-test") {}

TempDir::TempDir(const std::string& base, const std::string& prefix) {
  std::string pattern = (std::filesystem::path(base) / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the six X's in place, so pattern holds the created name afterwards, such as
  // "/tmp/launcher-test-Ab3xQ9".
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may leave read-only directories behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored)) {
      // Adding owner read, write and search to each directory lets remove_all list and delete
      // inside directories a test made read-only.
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(m_path, ignored);
}
