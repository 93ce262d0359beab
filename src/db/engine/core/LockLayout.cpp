/*
 * Lays the lock regions out downwards from one top byte, each start derived from fields set just
 * before, so the order of the assignments matters.
 */
#include "db/engine/core/LockLayout.h"

namespace cairn {

TLockLayout ComputeLockLayout(bool LargeFileSupport, std::int64_t MaximumNumRecords)
{
    const std::int64_t top = LargeFileSupport ? LargeFileLockByte : SmallFileLockByte;
    TLockLayout layout;
    layout.FFileLockByte = top;
    layout.FFileLockRange = 65535;
    layout.FTransLockByte = layout.FFileLockByte - layout.FFileLockRange;
    layout.FTransLockRange = 4096;
    layout.FReadLockByte = layout.FTransLockByte - layout.FTransLockRange;
    layout.FWriteLockByte = layout.FReadLockByte;
    layout.FTransWriteLockByte = layout.FReadLockByte;
    layout.FReadLockRange = 65535;
    layout.FWriteLockRange = 65535;
    // One region of 65535 bytes for each of the 4096 tables.
    layout.FTransWriteLockRange = 4096 * 65535;
    // Record locks lie in the data files, not the lock file, so they can start from the top again.
    layout.FRecordLockByte = top;
    layout.FRecordLockRange = MaximumNumRecords;
    // Record MaximumNumRecords locks exactly this byte; semaphores start one below it.
    layout.FSemaphoreLockByte = layout.FRecordLockByte - layout.FRecordLockRange;
    layout.FSemaphoreLockRange = 1024;
    return layout;
}

}  // namespace cairn
