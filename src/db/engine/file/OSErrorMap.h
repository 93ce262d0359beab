#pragma once
// The one place where operating-system errors become engine error codes.
//
//   ENOENT, ENOTDIR, ENAMETOOLONG, ELOOP          -> 11010 (file or path not found)
//   EMFILE, ENFILE                                -> 11012 (too many open files)
//   EACCES, EPERM, EROFS, EEXIST, ETXTBSY,
//   EWOULDBLOCK (a share rule refused the open)   -> 11013 (access denied, sharing violation)
//   EBADF                                         -> 11014 (invalid handle)
//   ENOMEM                                        -> 11016 (not enough memory)
//   ENODEV, ENXIO                                 -> 11023 (invalid device)
//   EXDEV                                         -> 11025 (not the same device)
//   anything else                                 -> 11047 (unknown)

#include <cstdint>

namespace cairn {

class TDataEngine;

std::uint16_t MapOSError(int Errno);

// Maps `Errno`, makes it the engine's pending operating-system error (the
// code, and the raw errno for the 11047 text) and returns the negated code,
// which is how the file layer reports failures to its callers.
std::int32_t ReportOSError(TDataEngine& DataEngine, int Errno);

}  // namespace cairn
