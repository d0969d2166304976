#pragma once

#include <sys/un.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Deadline.h"
#include "platform/core/UniqueFd.h"

// The address of the UNIX socket at path; nothing when the path does not
// fit, or holds a NUL that would cut it short and name some other socket.
std::optional<sockaddr_un> UnixSocketAddress(const std::string& path);

// A non-blocking stream socket listening at path. Whatever lies at path
// already is removed first: a socket left there by a process that is gone
// would make the bind fail, and it can serve nobody. The caller makes sure
// nobody else is serving at path. Empty on failure, with the reason in error.
UniqueFd ListenOnUnixSocket(const std::string& path, int backlog, std::string& error);

// Connects a non-blocking stream socket to path, waiting for the connection
// (and for room in the listener's queue) at most until the deadline. Empty on
// failure, with errno's value in error (ETIMEDOUT when time ran out).
UniqueFd ConnectToUnixSocket(const std::string& path, const Deadline& deadline, int& error);

// Sends all of bytes on a connected socket, waiting for room until the
// deadline; false when time ran out, the peer went or the socket broke.
bool SendAll(int fd, std::string_view bytes, const Deadline& deadline);

// Receives exactly size bytes, waiting for them until the deadline; false
// when time ran out, the peer closed the connection first or it broke.
bool ReceiveAll(int fd, char* data, std::size_t size, const Deadline& deadline);
