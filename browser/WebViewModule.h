#pragma once

#include <string>

#include "browser/WebViewEngine.h"

// Loads the web engine module from the program directory, once; later calls
// give the same engine. Null when it cannot be loaded; Error() then says why.
class WebViewModule {
 public:
  static WebViewEngine* Engine();
  static const std::string& Error();
  static constexpr char kFileName[] = "libmorvale-webkit.so";
};
