#pragma once
// Where the byte-range locks lie. Every lock byte is far beyond the end of any
// file, so locks never get in the way of reading or writing data; the bytes are
// only ever locked, never read or written.
//
// In the folder's lock file (per table k, 1 <= k <= 4096):
//   directory region         [FFileLockByte - FFileLockRange, +FFileLockRange)
//   transaction byte of k    FTransLockByte - k
//   all transaction bytes    [FTransLockByte - FTransLockRange, +FTransLockRange)
//   table region of k        [FReadLockByte - k * FReadLockRange, +FReadLockRange)
//   all table regions        [FWriteLockByte - FTransWriteLockRange, +FTransWriteLockRange)
// In each data file:
//   record n                 FRecordLockByte - n
//   whole table              [FRecordLockByte - FRecordLockRange, +FRecordLockRange)
//   semaphore s (1..1024)    FSemaphoreLockByte - s
//
// The locks are open-file-description locks on Linux: unlike classic
// per-process record locks they belong to the open file, so two opens inside
// one process conflict exactly as two processes do, which is how sessions of
// one process keep out of each other's way.

#include <cstdint>

namespace cairn {

struct TLockLayout {
    std::int64_t FFileLockByte = 0;
    std::int64_t FFileLockRange = 0;
    std::int64_t FTransLockByte = 0;
    std::int64_t FTransLockRange = 0;
    std::int64_t FReadLockByte = 0;
    std::int64_t FReadLockRange = 0;
    std::int64_t FWriteLockByte = 0;
    std::int64_t FWriteLockRange = 0;
    std::int64_t FTransWriteLockByte = 0;
    std::int64_t FTransWriteLockRange = 0;
    std::int64_t FRecordLockByte = 0;
    std::int64_t FRecordLockRange = 0;
    std::int64_t FSemaphoreLockByte = 0;
    std::int64_t FSemaphoreLockRange = 0;
};

inline constexpr std::int64_t SmallFileLockByte = 4294967295;           // 2^32 - 1
inline constexpr std::int64_t LargeFileLockByte = 9223372036854775807;  // 2^63 - 1

// The layout for the given large-file setting and record limit.
TLockLayout ComputeLockLayout(bool LargeFileSupport, std::int64_t MaximumNumRecords);

}  // namespace cairn
