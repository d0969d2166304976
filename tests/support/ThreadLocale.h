#pragma once

#include <locale.h>

#include <string>

// Switches the calling thread to a locale for the object's lifetime, the way
// the launcher's code-page conversions see it. Valid() is false when the
// locale cannot be found.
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

// The Chinese locale with the GBK character set. The build compiles it into
// its own folder, and ctest points LOCPATH there; the system need not have it.
inline constexpr char kGbkLocale[] = "zh_CN.GBK";
inline constexpr char kLocaleHint[] = " is compiled into the build folder and found through LOCPATH, which ctest sets";
