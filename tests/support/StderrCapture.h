#pragma once

#include <string>

#include "platform/core/UniqueFd.h"

// Sends what the process writes to standard error into a file of its own
// for the object's lifetime, then puts the real standard error back.
// Text() reads what was written so far.
class StderrCapture {
 public:
  StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  ~StderrCapture();

  std::string Text() const;

 private:
  UniqueFd m_file;
  UniqueFd m_saved;
};
