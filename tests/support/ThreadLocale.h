#pragma once

#include <locale.h>

#include <string>

// Switches the calling thread to a locale for the object's lifetime, the way
// the launcher's code-page conversions see it. Valid() is false when the
// locale is not installed on this machine.
class ThreadLocale {
 public:
  explicit ThreadLocale(const std::string& name);
  ThreadLocale(const ThreadLocale&) = delete;
  ThreadLocale& operator=(const ThreadLocale&) = delete;
  ~ThreadLocale();

  bool Valid() const { return m_locale != static_cast<locale_t>(nullptr); }

 private:
  locale_t m_locale;
  locale_t m_previous = static_cast<locale_t>(nullptr);
};

// The Chinese locale with the GBK character set that the test command generates.
inline constexpr char kGbkLocale[] = "zh_CN.GBK";
