// TDataDirectoryLocks: the table list and the lock primitives.
#include "db/engine/session/DataDirectoryLocks.h"

#include "db/engine/core/DataEngine.h"
#include "db/engine/file/FileRegistry.h"
#include "db/engine/file/OSErrorMap.h"
#include "db/engine/session/DataDirectory.h"
#include "db/engine/session/LockFileFormat.h"
#include "db/engine/session/TableNames.h"
#include "platform/Platform.h"
#include "platform/files/Files.h"

#include <algorithm>
#include <cerrno>

namespace cairn {

namespace platform = harrowmark::platform;

namespace {

// The table-list locks (and the folder lock) wait briefly and often: they
// are only ever held for a few small transfers.
constexpr TLockAttempts ListLockAttempts{32768, 3};
// Number of bytes a reader's slot is drawn from. Slots are kept in 16 bits, so the highest one
// must stay below 65536.
constexpr std::int64_t SlotCount = 65534;

}  // namespace

// Holds the table-list read lock (a slot of the directory region) or its
// write lock (the whole region) for a scope.
class TDataDirectoryLocks::TListLock {
public:
    TListLock(TDataDirectoryLocks& Owner, bool Write) : FOwner(Owner), FWrite(Write)
    {
        // Without a lock file FHeld stays false, and the destructor has nothing to release.
        if (FOwner.LockFree())
            return;
        const TLockLayout& layout = FOwner.DataEngine();
        const std::int64_t start = layout.FFileLockByte - layout.FFileLockRange;
        // A reader locks one byte and a writer the whole region, so readers on different bytes
        // coexist while a writer conflicts with each of them. This needs FFileLockRange to cover
        // every slot. FLockSlot remembers a single slot, so read scopes of one directory must not
        // be nested: the inner one would overwrite the byte the outer one has to release.
        const TLockResult result = FWrite ? FOwner.RangeLock(start, layout.FFileLockRange, ListLockAttempts)
                                          : FOwner.SlotLock(start, ListLockAttempts, FOwner.FLockSlot);
        if (!result.Locked())
            FOwner.RaiseLockError(FWrite ? CAIRN_LOCKWRITELOCK : CAIRN_LOCKREADLOCK, result);
        FHeld = true;
    }

    // Releasing may raise, and a destructor is noexcept by default: without noexcept(false) the
    // exception would end the program.
    ~TListLock() noexcept(false)
    {
        if (!FHeld)
            return;
        const TLockLayout& layout = FOwner.DataEngine();
        const std::int64_t start = layout.FFileLockByte - layout.FFileLockRange;
        // Slots count from 1, so slot 5 is the byte at start + 4. The unlock must name exactly the
        // byte SlotLock took.
        const int error = FWrite ? FOwner.RangeUnlock(start, layout.FFileLockRange)
                                 : FOwner.RangeUnlock(start + FOwner.FLockSlot - 1, 1);
        // While another exception unwinds the stack, a second one leaving this destructor would
        // terminate the process, so the unlock error is then dropped in favour of the first.
        if (error != 0 && std::uncaught_exceptions() == 0)
            FOwner.RaiseLockError(FWrite ? CAIRN_LOCKWRITEUNLOCK : CAIRN_LOCKREADUNLOCK,
                                  {TLockOutcome::Failed, error});
    }

    TListLock(const TListLock&) = delete;
    TListLock& operator=(const TListLock&) = delete;

private:
    TDataDirectoryLocks& FOwner;
    bool FWrite;
    bool FHeld = false;
};

TDataDirectoryLocks::TDataDirectoryLocks(TDataDirectory& DataDirectory) : FDataDirectory(DataDirectory) {}

TDataDirectoryLocks::~TDataDirectoryLocks() = default;

TDataEngine& TDataDirectoryLocks::DataEngine() const
{
    return FDataDirectory.DataEngine();
}

std::string TDataDirectoryLocks::DatabaseName() const
{
    return FDataDirectory.DatabaseName();
}

std::string TDataDirectoryLocks::LockFileName() const
{
    return FDataDirectory.Directory() + DataEngine().FLockFileName;
}

platform::TFileSystem& TDataDirectoryLocks::FileSystem() const
{
    return DataEngine().Service<TFileRegistry>().FileSystem();
}

platform::TClock& TDataDirectoryLocks::Clock() const
{
    return DataEngine().Service<TFileRegistry>().Clock();
}

TLockAttempts TDataDirectoryLocks::ListAttempts() const
{
    return ListLockAttempts;
}

TLockAttempts TDataDirectoryLocks::ReadAttempts() const
{
    // Read from the engine at each call, so a changed setting applies to the next lock taken.
    return {DataEngine().FReadLockRetries, DataEngine().FReadLockWaitTime};
}

TLockAttempts TDataDirectoryLocks::WriteAttempts() const
{
    return {DataEngine().FWriteLockRetries, DataEngine().FWriteLockWaitTime};
}

TLockAttempts TDataDirectoryLocks::TransAttempts() const
{
    return {DataEngine().FTransLockRetries, DataEngine().FTransLockWaitTime};
}

TLockResult TDataDirectoryLocks::SlotLock(std::int64_t Start, const TLockAttempts& Attempts, std::uint16_t& Slot)
{
    if (LockFree())
        return {};
    std::uint16_t slot = 0;
    const TLockResult result = RetryLock(Attempts, Clock(), [&] {
        // A collision on one byte is retried on another.
        slot = static_cast<std::uint16_t>(std::max<std::uint32_t>(1, DataEngine().Random(SlotCount + 1)));
        return FLockFile->Lock(static_cast<std::uint64_t>(Start + slot - 1), 1);
    });
    // Written on success only, so a failed attempt cannot replace the slot the caller would later
    // unlock.
    if (result.Locked())
        Slot = slot;
    return result;
}

TLockResult TDataDirectoryLocks::RangeLock(std::int64_t Start, std::int64_t Length, const TLockAttempts& Attempts)
{
    if (LockFree())
        return {};
    return RetryLock(Attempts, Clock(), [&] {
        return FLockFile->Lock(static_cast<std::uint64_t>(Start), static_cast<std::uint64_t>(Length));
    });
}

int TDataDirectoryLocks::RangeUnlock(std::int64_t Start, std::int64_t Length)
{
    if (LockFree())
        return 0;
    return FLockFile->Unlock(static_cast<std::uint64_t>(Start), static_cast<std::uint64_t>(Length));
}

void TDataDirectoryLocks::RaiseLockError(std::uint16_t Code, const TLockResult& Result, const std::string& TableName)
{
    // Has to come before RaiseError, which does not return. A lock that was merely busy has no
    // system error to report.
    if (Result.Outcome == TLockOutcome::Failed)
        ReportOSError(DataEngine(), Result.Error);
    TErrorNames names;
    if (TableName.empty())
        names.DatabaseName = DatabaseName();
    names.TableName = TableName;
    DataEngine().RaiseError(Code, names);
}

// Brings the entries in memory up to date with the file. The caller must have a lock file open and
// hold the table-list lock, or a writer could change count, length and entries between the two
// reads.
void TDataDirectoryLocks::ReadTableList()
{
    std::uint8_t prefix[LockFilePrefixSize];
    const platform::TFileResult head = FLockFile->ReadAt(0, prefix, sizeof prefix);
    const bool complete = head.Ok() && head.Value == static_cast<std::int64_t>(sizeof prefix);
    // An unchanged count means an unchanged list, which saves reading the entries. FListRead is
    // tested too because FUpdateCount starts at 0, and a file whose count is 0 would otherwise
    // pass as already read.
    if (complete && FListRead && DecodeLockFileInt(prefix) == FUpdateCount)
        return;
    const std::int32_t length = complete ? DecodeLockFileInt(prefix + 4) : 0;
    // Names are decoded in full before any member changes, so a damaged list raises with the
    // entries, count and length still as they were.
    std::optional<std::vector<std::string>> names;
    if (complete && ValidLockFileListLength(length)) {
        // The stored length counts 4 bytes more than the entries take: 4 means an empty list, 100
        // means 96 bytes of entries. ValidLockFileListLength must accept the length first, as a
        // value below 4 would turn into a huge size.
        std::vector<std::uint8_t> entries(static_cast<std::size_t>(length) - 4);
        const platform::TFileResult body = FLockFile->ReadAt(LockFilePrefixSize, entries.data(), entries.size());
        if (body.Ok() && body.Value == static_cast<std::int64_t>(entries.size()))
            names = DecodeLockFileEntries(entries);
    }
    if (!names) {  // a damaged list: nobody can tell which IDs the tables have
        if (!head.Ok())
            ReportOSError(DataEngine(), head.Error);
        RaiseLockFileError(head.Ok() ? CAIRN_BADSIGNATURE : CAIRN_READERR);
    }
    // Only names beyond those already held are added, which relies on the file growing at its end.
    // With 3 entries held and 5 names read, k takes 3 and 4, and the new IDs are 4 and 5.
    for (std::size_t k = FDataTableLocksList.size(); k < names->size(); ++k) {
        const auto id = static_cast<std::int32_t>(k + 1);
        // A table this directory uses already keeps its entry object.
        const auto known = std::find_if(FUnlistedTables.begin(), FUnlistedTables.end(), [&](const auto& Table) {
            return SameNameNoCase(Table->TableName(), (*names)[k]);
        });
        if (known != FUnlistedTables.end()) {
            (*known)->SetTableID(id);
            // The pointer moves but the object stays where it is, so references handed out by
            // AddDataTable remain valid.
            FDataTableLocksList.push_back(std::move(*known));
            FUnlistedTables.erase(known);
        } else {
            FDataTableLocksList.push_back(std::make_unique<TDataTableLocks>(*this, id, (*names)[k]));
        }
    }
    FUpdateCount = DecodeLockFileInt(prefix);
    FListLength = length;
    FListRead = true;
}

void TDataDirectoryLocks::ReadTableListLocked()
{
    TListLock lock(*this, false);
    ReadTableList();
}

// Needs the table-list write lock and a ReadTableList under that same lock, since the write
// position and the new count come from FListLength and FUpdateCount. KnownEntries is the number of
// entries the file already has.
void TDataDirectoryLocks::WriteTableList(std::size_t KnownEntries)
{
    // Appended entries first, then the length, then the count: a reader that
    // still sees the old count or length reads the old list, whole.
    std::vector<std::string> added;
    for (std::size_t k = KnownEntries; k < FDataTableLocksList.size(); ++k)
        added.push_back(FDataTableLocksList[k]->TableName());
    const std::vector<std::uint8_t> entries = EncodeLockFileEntries(added);
    const std::int32_t length = FListLength + static_cast<std::int32_t>(entries.size());
    const std::int32_t count = NextUpdateCount(FUpdateCount);
    std::uint8_t value[4];
    auto write = [&](std::uint64_t Offset, const void* Bytes, std::size_t Count) {
        const platform::TFileResult result = FLockFile->WriteAt(Offset, Bytes, Count);
        if (result.Ok() && result.Value == static_cast<std::int64_t>(Count))
            return;
        // A short write carries no error code of its own, so it is reported as a full disk.
        ReportOSError(DataEngine(), result.Ok() ? ENOSPC : result.Error);
        TErrorNames names;
        names.TableName = LockFileName();
        DataEngine().RaiseError(CAIRN_WRITEERR, names);
    };
    // Appends right behind the old entries: FListLength 4 writes directly after the prefix,
    // FListLength 100 writes 96 bytes further on.
    write(LockFilePrefixSize + static_cast<std::uint64_t>(FListLength - 4), entries.data(), entries.size());
    EncodeLockFileInt(length, value);
    write(4, value, 4);
    EncodeLockFileInt(count, value);
    write(0, value, 4);
    FLockFile->Flush();
    // Set after all writes have succeeded, so a raised error leaves the old length and count in
    // memory.
    FListLength = length;
    FUpdateCount = count;
}

void TDataDirectoryLocks::CheckTableLimit()
{
    // Register asks this only once the name was not found, so a full list still serves the tables
    // it has.
    if (FDataTableLocksList.size() >= MaxLockFileTables) {
        TErrorNames names;
        names.DatabaseName = DatabaseName();
        DataEngine().RaiseError(CAIRN_DATABASEFULL, names);
    }
}

int TDataDirectoryLocks::FindDataTable(const std::string& TableName) const
{
    // A linear search, because the list is in file order: position i must stay the entry with ID i
    // + 1, which rules out sorting by name.
    for (std::size_t i = 0; i < FDataTableLocksList.size(); ++i) {
        if (SameNameNoCase(FDataTableLocksList[i]->TableName(), TableName))
            return static_cast<int>(i);
    }
    return -1;
}

TDataTableLocks& TDataDirectoryLocks::AddDataTable(const std::string& TableName)
{
    TSpan span(*this);
    // Comes before the tests below, since checking the lock file can change whether one is open.
    CheckLockFile(false);
    if (!LockFree() && !FReadOnly)
        return Register(TableName);
    // Nothing can be written: a table the file does not list yet gets an
    // entry of its own, looked up again whenever it is locked.
    if (!LockFree())
        ReadTableListLocked();
    if (const int found = FindDataTable(TableName); found >= 0)
        return *FDataTableLocksList[static_cast<std::size_t>(found)];
    for (const auto& table : FUnlistedTables) {
        if (SameNameNoCase(table->TableName(), TableName))
            return *table;
    }
    FUnlistedTables.push_back(std::make_unique<TDataTableLocks>(*this, 0, TableName));
    return *FUnlistedTables.back();
}

// Returns nothing because Table itself is updated: when its name is found or registered, the same
// object moves from FUnlistedTables to the main list and gets its ID.
void TDataDirectoryLocks::ResolveTable(TDataTableLocks& Table)
{
    if (LockFree())
        return;
    if (FReadOnly)
        ReadTableListLocked();
    else
        Register(Table.TableName());
}

TDataTableLocks& TDataDirectoryLocks::Register(const std::string& TableName)
{
    // The write lock is taken before reading and kept until the new entry is written. Otherwise
    // two sessions could both read n entries and give ID n + 1 to different tables.
    TListLock lock(*this, true);
    ReadTableList();
    if (const int found = FindDataTable(TableName); found >= 0)
        return *FDataTableLocksList[static_cast<std::size_t>(found)];
    CheckTableLimit();
    const std::size_t known = FDataTableLocksList.size();
    const auto id = static_cast<std::int32_t>(known + 1);
    const auto unlisted = std::find_if(FUnlistedTables.begin(), FUnlistedTables.end(),
                                       [&](const auto& Table) { return SameNameNoCase(Table->TableName(), TableName); });
    if (unlisted != FUnlistedTables.end()) {
        (*unlisted)->SetTableID(id);
        FDataTableLocksList.push_back(std::move(*unlisted));
        FUnlistedTables.erase(unlisted);
    } else {
        FDataTableLocksList.push_back(std::make_unique<TDataTableLocks>(*this, id, TableName));
    }
    // The entry is already in the main list here because WriteTableList takes the names to append
    // from it.
    try {
        WriteTableList(known);
    } catch (...) {
        // Part of the new entry may have reached the file: read it all again.
        FDataTableLocksList.back()->SetTableID(0);
        // Kept rather than freed, as ResolveTable's caller still refers to this object. With ID 0
        // it is looked up again at the next lock, and the main list again holds only entries known
        // from the file.
        FUnlistedTables.push_back(std::move(FDataTableLocksList.back()));
        FDataTableLocksList.pop_back();
        // Gets the next ReadTableList past its shortcut for an unchanged count.
        FListRead = false;
        throw;
    }
    return *FDataTableLocksList.back();
}

}  // namespace cairn
