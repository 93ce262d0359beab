#pragma once
// TRecordLock: one record's lock in the data file, held by one operation (an
// insert, change or deletion) or by the edit a cursor began with
// GetCurrentRecord(LockIt), until the edit ends. The holder owns the handle;
// the handle gives the lock back when it goes, on every path. Move-only.
//
// Invariants:
//   1. An owning handle names a record its table object holds locked (its
//      unlock may be deferred to the end of a transaction by the table).
//   2. A handle that gives the lock back, even failing, owns nothing after.
// Not thread-safe: it belongs to the session's thread, as the table does.

#include <cstdint>

namespace cairn {

class TDataTable;

class TRecordLock {
public:
    TRecordLock() = default;
    // Locks record Number (10258 after the session's retries); Changed()
    // tells whether taking it found the table changed.
    TRecordLock(TDataTable& Table, std::int32_t Number);
    ~TRecordLock();
    TRecordLock(TRecordLock&& Other) noexcept;
    TRecordLock& operator=(TRecordLock&& Other) noexcept;
    TRecordLock(const TRecordLock&) = delete;
    TRecordLock& operator=(const TRecordLock&) = delete;

    bool Owns() const { return FTable != nullptr; }
    // The locked record; 0 for a handle that owns nothing.
    std::int32_t Number() const { return FTable != nullptr ? FNumber : 0; }
    bool Changed() const { return FChanged; }
    // Gives the lock back now, when owned; raises 10242 on failing.
    void Release();

private:
    TDataTable* FTable = nullptr;
    std::int32_t FNumber = 0;
    bool FChanged = false;
};

}  // namespace cairn
