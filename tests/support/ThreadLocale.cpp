/*
 * Switches only the calling thread's locale with uselocale, then restores and frees it on
 * destruction.
 */
#include "tests/support/ThreadLocale.h"

ThreadLocale::ThreadLocale(const std::string& name)
    : m_locale(newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr))) {
  if (Valid()) m_previous = uselocale(m_locale);
}

ThreadLocale::~ThreadLocale() {
  if (!Valid()) return;
  uselocale(m_previous);
  freelocale(m_locale);
}
