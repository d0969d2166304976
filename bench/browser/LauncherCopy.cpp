#include "bench/browser/LauncherCopy.h"

#include <filesystem>
#include <stdexcept>

namespace loginbench {

void CopyLauncherFolder(const std::string& from, const std::string& to, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path launcher = fs::path(from) / name;
  if (!fs::exists(launcher)) throw std::runtime_error("no launcher at " + launcher.string() + "; build it first");
  fs::create_directories(to);
  fs::copy_file(launcher, fs::path(to) / name, fs::copy_options::overwrite_existing);
  int modules = 0;
  for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && it->path().filename() == "CMakeFiles") {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || it->path().extension() != ".so") continue;
    const fs::path target = fs::path(to) / fs::relative(it->path(), from);
    fs::create_directories(target.parent_path());
    fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing);
    ++modules;
  }
  // The launcher loads its web engine from a module beside it; without one
  // it would show no page, and the benchmark would wait for nothing.
  if (modules == 0) throw std::runtime_error("no web engine module (*.so) beside " + launcher.string());
}

}  // namespace loginbench
