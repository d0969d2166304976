#pragma once

// Whether the process at the other end of a connected UNIX socket runs as
// this process's user, as the kernel recorded it when the connection was made.
bool PeerIsThisUser(int socket);
