/*
 * Finds and prepares the private directory that holds the bridge's socket. Bases gives candidate
 * parent folders from the environment, and MakeFresh creates a mode-0700 directory under one of
 * them. SocketPathIn names the socket inside it. RemoveLeftovers clears such directories whose
 * socket no process still serves.
 */
#include "browser/bridge/BridgeDirectory.h"

#include <errno.h>
#include <glib.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/core/Deadline.h"
#include "platform/core/PrivateDirectory.h"
#include "platform/core/UniqueFd.h"
#include "platform/core/UnixSocket.h"

namespace bridge_directory {

namespace {

constexpr char kDirectoryTemplate[] = "morvale-bridge-XXXXXX";
constexpr char kSocketName[] = "bridge.sock";

std::string Failure(const std::string& what, int error) { return what + ": " + g_strerror(error); }

}  // namespace

std::vector<std::string> Bases() {
  // Only absolute names: a relative one would depend on where the launcher was started.
  const auto named = [](const char* variable) -> std::string {
    const char* value = std::getenv(variable);
    // An unset variable and a relative value both give an empty string, which callers treat as
    // absent.
    return value && value[0] == '/' ? value : "";
  };
  std::vector<std::string> bases;
  if (std::string runtime = named("XDG_RUNTIME_DIR"); !runtime.empty()) bases.push_back(std::move(runtime));
  std::string temporary = named("TMPDIR");
  bases.push_back(temporary.empty() ? "/tmp" : std::move(temporary));
  return bases;
}

std::string SocketPathIn(const std::string& directory) { return directory + "/" + kSocketName; }

void RemoveLeftovers(const std::string& base) {
  // The template without its six X: the part every made directory's name starts with.
  const std::string prefix(kDirectoryTemplate, std::strlen(kDirectoryTemplate) - 6);
  GDir* listing = g_dir_open(base.c_str(), 0, nullptr);
  if (!listing) return;
  const std::unique_ptr<GDir, decltype(&g_dir_close)> owned(listing, g_dir_close);
  while (const char* name = g_dir_read_name(listing)) {
    if (std::string_view(name).substr(0, prefix.size()) != prefix) continue;
    const std::string directory = base + "/" + name;
    struct stat info{};
    // lstat rather than stat, so a symlink of that name is never followed and removed through.
    if (::lstat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) continue;
    const std::string socket = SocketPathIn(directory);
    int error = 0;
    const UniqueFd probe = ConnectToUnixSocket(socket, Deadline(std::chrono::milliseconds(0)), error);
    // A live connection means a launcher still serves it; any error other than refused or missing
    // leaves the directory alone.
    if (probe || (error != ECONNREFUSED && error != ENOENT)) continue;
    // rmdir then fails on a directory that still holds anything, so such a directory stays.
    if (error == ECONNREFUSED) ::unlink(socket.c_str());
    ::rmdir(directory.c_str());
  }
}

std::string MakeFresh(const std::string& base, std::string& error) {
  std::string path = base + "/" + kDirectoryTemplate;
  // Checked before creating anything: the name adds 34 characters to base (slash, 21-character
  // template, "/bridge.sock"), and the path plus its terminating NUL must fit in sun_path.
  if (SocketPathIn(path).size() >= sizeof(sockaddr_un::sun_path)) {
    error = "socket path under " + base + " is too long";
    return {};
  }
  // The X are replaced in place, so path names the made directory afterwards.
  if (!g_mkdtemp_full(path.data(), 0700)) {
    error = Failure("cannot create a directory under " + base, errno);
    return {};
  }
  // The umask may have taken bits off the mode, and a directory that someone
  // else owns or can enter would let them reach the socket.
  const PrivateDirectory checked = PrivateDirectory::Adopt(path);
  if (!checked.IsOpen()) {
    error = checked.Error();
    ::rmdir(path.c_str());
    return {};
  }
  return path;
}

}  // namespace bridge_directory
