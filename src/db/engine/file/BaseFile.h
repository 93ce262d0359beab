#pragma once
// TBaseFile: one file of the process, on disk or in memory, shared by every
// logical open (TEngineFile) of its path. Owned by the file registry.
//
// Logical handles: Open and CreateNew hand out handle numbers (last + 1) and
// each handle has its own 64-bit position, for disk files too (transfers are
// positioned, so handles never disturb each other's position).
//
// Results follow the layer's convention: a handle, a count or a position on
// success; a negated engine error code (open, create, close, rename, delete)
// or -1 (transfers, seek) on failure, the operating-system error then being
// pending in the engine (see OSErrorMap.h).
//
// Byte-range locks: Lock and Unlock never wait. Every base file keeps the
// list of ranges locked through it, sorted by start, and refuses a range that
// touches one of them, so two logical opens in one process refuse each other's
// ranges; an unlock must name the exact start of a held range. Disk files
// also take the operating system's lock, so other processes are refused too.
//
// Thread safety: the lock list is guarded by the lock section, the handle
// list by a section of its own. Callers that need a seek and a transfer to
// stay together hold the file section (LockFileSection/UnlockFileSection,
// recursive); transfers on a memory file must always be made under it when
// several threads use the file, as they share one image.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace cairn {

class TDataEngine;

class TBaseFile {
public:
    TBaseFile(TDataEngine& DataEngine, std::string FileName);
    virtual ~TBaseFile();
    TBaseFile(const TBaseFile&) = delete;
    TBaseFile& operator=(const TBaseFile&) = delete;

    // Current size in bytes, or -1 when it cannot be measured.
    virtual std::int64_t FileSize() = 0;
    // Empties the file (creating it) and returns a new handle.
    virtual std::int32_t CreateNew() = 0;
    // Opens the file (the first open reaches the medium) and returns a new handle.
    virtual std::int32_t Open() = 0;
    // Closes one logical handle; returns 0 or a negated code.
    virtual std::int32_t Close(std::int32_t Handle);
    virtual std::int32_t Rename(const std::string& NewFileName) = 0;
    virtual std::int32_t Delete() = 0;
    // Reads at the handle's position and advances it; fewer bytes at the end.
    virtual std::int64_t Read(std::int32_t Handle, void* Buffer, std::size_t Count) = 0;
    // Writes at the handle's position and advances it; Count 0 sets the end of
    // the file at the position (cuts or extends).
    virtual std::int64_t Write(std::int32_t Handle, const void* Buffer, std::size_t Count) = 0;
    virtual bool Flush(std::int32_t Handle) = 0;
    // Origin 0 from the start, 1 from the position, 2 from the end; returns
    // the new position, -1 for an unknown handle or a negative result.
    virtual std::int64_t Seek(std::int32_t Handle, std::int32_t Origin, std::int64_t Position);
    // Note the order: length first, then offset.
    virtual bool Lock(std::uint64_t Length, std::uint64_t Offset);
    virtual bool Unlock(std::uint64_t Length, std::uint64_t Offset);

    void LockFileSection();
    void UnlockFileSection();

    bool Exclusive() const { return FExclusive; }
    void SetExclusive(bool Value) { FExclusive = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool MarkedReadOnly() const { return FMarkedReadOnly; }
    void SetMarkedReadOnly(bool Value) { FMarkedReadOnly = Value; }
    bool Temporary() const { return FTemporary; }
    void SetTemporary(bool Value) { FTemporary = Value; }
    // CreateNew fails (EEXIST) instead of reusing a name that exists, also
    // as a link: for names picked to be unused.
    bool CreateExclusive() const { return FCreateExclusive; }
    void SetCreateExclusive(bool Value) { FCreateExclusive = Value; }
    bool Hidden() const { return FHidden; }
    void SetHidden(bool Value) { FHidden = Value; }
    const std::string& FileName() const { return FFileName; }
    std::uint16_t UseCount() const;
    TDataEngine& DataEngine() const { return FDataEngine; }

protected:
    struct TLockEntry {
        std::uint64_t Offset;
        std::uint64_t Length;
    };

    // Adds a logical handle with position 0 and returns its number.
    std::int32_t AddHandle();
    // Removes a handle; false when it is not open.
    bool RemoveHandle(std::int32_t Handle);
    // The position of an open handle, or null. It stays valid while the
    // handle is open, whatever other handles come and go.
    std::int64_t* HandlePosition(std::int32_t Handle);
    void SetFileName(std::string Name) { FFileName = std::move(Name); }

    // The medium's own lock (disk files: the operating system's); the base
    // class has already checked and recorded the range in the lock list.
    virtual bool LockMedium(std::uint64_t Length, std::uint64_t Offset);
    virtual bool UnlockMedium(std::uint64_t Length, std::uint64_t Offset);

    TDataEngine& FDataEngine;
    std::mutex FLockSection;
    std::recursive_mutex FFileSection;
    bool FExclusive = false;
    bool FReadOnly = false;
    bool FMarkedReadOnly = false;
    bool FTemporary = false;
    bool FCreateExclusive = false;
    bool FHidden = false;
    std::string FFileName;
    std::int64_t FFileSize = 0;
    std::vector<TLockEntry> FLocksList;
    mutable std::mutex FHandlesSection;
    std::map<std::int32_t, std::int64_t> FHandlesList;  // handle -> position
    std::int32_t FLastHandle = 0;
};

}  // namespace cairn
