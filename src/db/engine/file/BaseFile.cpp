/*
 * Tracks the opens of one file and the byte ranges locked in it. Each open has a handle with its
 * own position, kept in FHandlesList under FHandlesSection; Seek moves the position and Close
 * removes the handle. Locks are kept in FLocksList under FLockSection, in offset order and without
 * overlap, so Lock compares a new range with its two neighbours alone. A lock records no handle,
 * and the last Close clears the list.
 */
#include "db/engine/file/BaseFile.h"

#include "db/engine/core/ErrorCodes.h"

#include <algorithm>
#include <limits>

namespace cairn {
namespace {

constexpr std::uint64_t kLastByte = std::numeric_limits<std::uint64_t>::max();

// The last byte of a range, saturating so a range that runs past 2^64 - 1
// still compares correctly.
std::uint64_t LastByte(std::uint64_t Offset, std::uint64_t Length)
{
    // Length must be at least 1, as 0 - 1 would wrap; Lock refuses 0 beforehand. Subtracting keeps
    // the test itself from overflowing: Offset 2^64 - 2 with Length 5 compares 4 with 1 and gives
    // 2^64 - 1.
    return Length - 1 > kLastByte - Offset ? kLastByte : Offset + Length - 1;
}

}  // namespace

TBaseFile::TBaseFile(TDataEngine& DataEngine, std::string FileName)
    : FDataEngine(DataEngine), FFileName(std::move(FileName))
{
    FLocksList.reserve(64);
}

TBaseFile::~TBaseFile() = default;

std::uint16_t TBaseFile::UseCount() const
{
    std::lock_guard lock(FHandlesSection);
    return static_cast<std::uint16_t>(FHandlesList.size());
}

std::int32_t TBaseFile::AddHandle()
{
    std::lock_guard lock(FHandlesSection);
    // A new open starts at position 0. Removal does not set the counter back, so the next open
    // does not get a number just closed.
    FHandlesList.emplace(++FLastHandle, 0);
    return FLastHandle;
}

bool TBaseFile::RemoveHandle(std::int32_t Handle)
{
    std::lock_guard lock(FHandlesSection);
    return FHandlesList.erase(Handle) == 1;
}

// The pointer leads into FHandlesList and is used after the section is left, so the handle must
// stay open meanwhile.
std::int64_t* TBaseFile::HandlePosition(std::int32_t Handle)
{
    std::lock_guard lock(FHandlesSection);
    const auto it = FHandlesList.find(Handle);
    return it != FHandlesList.end() ? &it->second : nullptr;
}

std::int32_t TBaseFile::Close(std::int32_t Handle)
{
    if (!RemoveHandle(Handle))
        return -static_cast<std::int32_t>(CAIRN_OSEBADF);
    if (UseCount() == 0) {
        // Locks belong to the opens; with the last one gone none is held.
        std::lock_guard lock(FLockSection);
        FLocksList.clear();
    }
    return 0;
}

// Origin 0 counts from the start, 1 from the current position, 2 from the end: in a file of 100
// bytes, Origin 2 with -10 gives 90. A failed call returns -1 and leaves the position as it was; a
// position past the end is accepted.
std::int64_t TBaseFile::Seek(std::int32_t Handle, std::int32_t Origin, std::int64_t Position)
{
    std::int64_t* current = HandlePosition(Handle);
    if (current == nullptr)
        return -1;
    std::int64_t base = 0;
    if (Origin == 1) {
        base = *current;
    } else if (Origin == 2) {
        base = FileSize();
        if (base < 0)
            return -1;
    } else if (Origin != 0) {
        return -1;
    }
    if ((Position > 0 && base > std::numeric_limits<std::int64_t>::max() - Position) || base + Position < 0)
        return -1;
    *current = base + Position;
    return *current;
}

bool TBaseFile::Lock(std::uint64_t Length, std::uint64_t Offset)
{
    if (Length == 0)
        return false;
    std::lock_guard lock(FLockSection);
    const std::uint64_t last = LastByte(Offset, Length);
    const auto next = std::lower_bound(FLocksList.begin(), FLocksList.end(), Offset,
                                       [](const TLockEntry& e, std::uint64_t start) { return e.Offset < start; });
    if (next != FLocksList.end() && (next->Offset == Offset || last >= next->Offset))
        return false;
    if (next != FLocksList.begin()) {
        const TLockEntry& before = *std::prev(next);
        // With 100 to 109 locked, a request at 105 is refused and one at 110 is granted.
        if (LastByte(before.Offset, before.Length) >= Offset)
            return false;
    }
    if (!LockMedium(Length, Offset))
        return false;
    if (FLocksList.size() == FLocksList.capacity())
        FLocksList.reserve(FLocksList.size() + 1024);
    FLocksList.insert(next, {Offset, Length});
    return true;
}

bool TBaseFile::Unlock(std::uint64_t Length, std::uint64_t Offset)
{
    std::lock_guard lock(FLockSection);
    const auto it = std::lower_bound(FLocksList.begin(), FLocksList.end(), Offset,
                                     [](const TLockEntry& e, std::uint64_t start) { return e.Offset < start; });
    // Only the exact start of a locked range matches; an offset inside it fails.
    if (it == FLocksList.end() || it->Offset != Offset)
        return false;
    // The range that was locked is released, whatever length the caller gives.
    if (!UnlockMedium(it->Length, Offset))
        return false;
    static_cast<void>(Length);
    FLocksList.erase(it);
    return true;
}

bool TBaseFile::LockMedium(std::uint64_t, std::uint64_t)
{
    return true;
}

bool TBaseFile::UnlockMedium(std::uint64_t, std::uint64_t)
{
    return true;
}

// Each call needs its own UnlockFileSection, also on error paths, since no guard object releases
// the section.
void TBaseFile::LockFileSection()
{
    FFileSection.lock();
}

void TBaseFile::UnlockFileSection()
{
    FFileSection.unlock();
}

}  // namespace cairn
