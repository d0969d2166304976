#include "platform/core/TilingWindowManager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/core/UnixSocket.h"

namespace {

// Every message, either way: the magic, the payload's length and the
// message's type, both as 32-bit numbers in the machine's byte order.
constexpr char kMagic[] = "i3-ipc";
constexpr std::size_t kMagicSize = sizeof kMagic - 1;
constexpr std::uint32_t kRunCommand = 0;
// A command's answer is a short list of outcomes; anything longer is not
// read, only waited for up to its header.
constexpr std::uint32_t kMaxAnswer = 64 * 1024;

std::string Header(std::uint32_t length, std::uint32_t type) {
  std::string header(kMagic, kMagicSize);
  header.append(reinterpret_cast<const char*>(&length), sizeof length);
  header.append(reinterpret_cast<const char*>(&type), sizeof type);
  return header;
}

}  // namespace

std::string TilingWindowManager::SocketPath() {
  for (const char* name : {"SWAYSOCK", "I3SOCK"}) {
    if (const char* path = std::getenv(name); path && *path == '/') return path;
  }
  return {};
}

bool TilingWindowManager::RunCommand(const std::string& command, const Deadline& deadline) {
  const std::string path = SocketPath();
  if (path.empty()) return false;
  int error = 0;
  const UniqueFd socket = ConnectToUnixSocket(path, deadline, error);
  if (!socket) return false;
  if (!SendAll(socket.Get(), Header(static_cast<std::uint32_t>(command.size()), kRunCommand) + command, deadline)) {
    return false;
  }
  char header[kMagicSize + 8];
  if (!ReceiveAll(socket.Get(), header, sizeof header, deadline) || std::memcmp(header, kMagic, kMagicSize) != 0) {
    return false;
  }
  std::uint32_t length = 0;
  std::memcpy(&length, header + kMagicSize, sizeof length);
  if (length > kMaxAnswer) return true;
  std::string answer(length, '\0');
  return ReceiveAll(socket.Get(), answer.data(), answer.size(), deadline);
}
