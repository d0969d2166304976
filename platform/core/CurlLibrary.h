#pragma once

#include <curl/curl.h>

#include <string>

// libcurl, loaded when the first transfer starts rather than with the
// program: with its TLS, LDAP, SSH and Kerberos libraries it is a third of
// what the launcher would otherwise load before showing its window, and most
// runs never download anything.
class CurlLibrary {
 public:
  // The loaded library with curl_global_init done, or null when it cannot
  // be loaded; Error() then says why.
  static const CurlLibrary* Get();
  static const std::string& Error();

  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
};
