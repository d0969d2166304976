/*
 * Loads libcurl on the first call to Get or Error, resolves the functions the program uses, and
 * runs its global init. The outcome, failure included, is kept in a function-local static, so
 * every later call sees the same library or the same error without trying again.
 */
#include "platform/core/CurlLibrary.h"

#include <dlfcn.h>

namespace {

constexpr char kLibrary[] = "libcurl.so.4";

struct Loaded {
  CurlLibrary library;
  bool ok = false;
  std::string error;
};

template <typename Function>
bool Find(void* handle, const char* name, Function& function, std::string& error) {
  // dlsym returns a plain pointer, which is cast to the exact type of the function it names.
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (!function) error = std::string(kLibrary) + " has no " + name;
  return function != nullptr;
}

Loaded Load() {
  Loaded loaded;
  // Kept loaded until the process ends.
  void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    // The loader's own reason is preferred when it gives one.
    loaded.error = why ? why : std::string("cannot load ") + kLibrary;
    return loaded;
  }
  CurlLibrary& curl = loaded.library;
  std::string& error = loaded.error;
  // The chain stops at the first missing function, so the error names only that one.
  loaded.ok = Find(handle, "curl_global_init", curl.global_init, error) &&
              Find(handle, "curl_easy_init", curl.easy_init, error) &&
              Find(handle, "curl_easy_setopt", curl.easy_setopt, error) &&
              Find(handle, "curl_easy_perform", curl.easy_perform, error) &&
              Find(handle, "curl_easy_getinfo", curl.easy_getinfo, error) &&
              Find(handle, "curl_easy_cleanup", curl.easy_cleanup, error) &&
              Find(handle, "curl_easy_strerror", curl.easy_strerror, error);
  // Global init runs only once every function was found.
  if (loaded.ok && curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    loaded.ok = false;
    error = std::string(kLibrary) + " could not initialise";
  }
  return loaded;
}

const Loaded& Library() {
  // A function-local static is initialised once even when threads call here together, so the
  // library is loaded at most once.
  static const Loaded loaded = Load();
  return loaded;
}

}  // namespace

// Null on any failure, so callers must check; the error text stays empty on success.
const CurlLibrary* CurlLibrary::Get() { return Library().ok ? &Library().library : nullptr; }
const std::string& CurlLibrary::Error() { return Library().error; }
