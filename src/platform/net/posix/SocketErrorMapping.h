#pragma once
// Converts errno values and resolver failures into this system's socket
// error codes, once, at the boundary to the operating system.

namespace harrowmark::platform {

// The socket error code for an errno value; errno values without one are
// passed on unchanged (they then carry no text).
int SocketErrorFromErrno(int Errno);

// The socket error code for a getaddrinfo() result: every failed lookup is
// 11001 "Host not found."; EAI_SYSTEM uses SystemErrno.
int SocketErrorFromResolver(int Result, int SystemErrno);

}  // namespace harrowmark::platform
