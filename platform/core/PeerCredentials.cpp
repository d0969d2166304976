/*
 * Reads the kernel's SO_PEERCRED record; a failed call or a short record counts as another user.
 */
#include "platform/core/PeerCredentials.h"

#include <sys/socket.h>
#include <unistd.h>

bool PeerIsThisUser(int socket) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof credentials &&
         credentials.uid == ::getuid();
}
