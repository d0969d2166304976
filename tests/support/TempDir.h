#pragma once

#include <string>

// A fresh directory under the system's temporary directory (or under base),
// removed with everything in it when the object goes out of scope.
class TempDir {
 public:
  TempDir();
  explicit TempDir(const std::string& base);
  // The directory's name is prefix and a random ending.
  TempDir(const std::string& base, const std::string& prefix);
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& Path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};
