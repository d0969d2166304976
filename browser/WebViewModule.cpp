#include "browser/WebViewModule.h"

#include <dlfcn.h>

#include "platform/core/ExecutablePath.h"

namespace {

struct Loaded {
  WebViewEngine* engine = nullptr;
  std::string error;
};

Loaded Load() {
  Loaded loaded;
  // The module's real path: the launch's program directory turns a "\" of
  // a folder's name into "/", which would name another folder.
  const std::string path = ExecutableDirectory() + "/" + WebViewModule::kFileName;
  // Kept loaded until the process ends: the engine's widgets and threads use it.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    loaded.error = why ? why : "cannot load " + path;
    return loaded;
  }
  auto entry = reinterpret_cast<WebViewEngineEntry>(dlsym(module, kWebViewEngineEntry));
  if (!entry) {
    loaded.error = path + " has no " + kWebViewEngineEntry;
    return loaded;
  }
  loaded.engine = entry();
  return loaded;
}

const Loaded& Module() {
  static const Loaded loaded = Load();
  return loaded;
}

}  // namespace

WebViewEngine* WebViewModule::Engine() { return Module().engine; }
const std::string& WebViewModule::Error() { return Module().error; }
