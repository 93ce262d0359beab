// TDataTable: names, files, opening and closing.
#include "db/engine/table/DataTable.h"

#include "db/engine/core/DataEngine.h"
#include "db/engine/file/FileRegistry.h"
#include "db/engine/session/DataDirectoryLocks.h"
#include "db/engine/session/DataSession.h"
#include "db/engine/table/ChangeJournal.h"
#include "db/engine/table/RestructureMarker.h"
#include "db/engine/table/TableReadLock.h"

namespace cairn {

// Only creates the data and index file objects; paths are assigned at each open. The BLOB file
// object has to wait, because its block size comes from the opened data file.
TDataTable::TDataTable(TDataDirectory& DataDirectory, std::string TableName, std::string ErrorTableName)
    : FDataDirectory(DataDirectory),
      FTableName(std::move(TableName)),
      FErrorTableName(std::move(ErrorTableName)),
      FDataFile(std::make_unique<TDataFile>(DataDirectory.DataEngine(), this)),
      FIndexFile(std::make_unique<TIndexFile>(DataDirectory.DataEngine(), this))
{
}

TDataTable::~TDataTable()
{
    // A folder transaction still holding the table drops its changes while
    // the files are open.
    FDirectoryTransaction = {};
    try {
        ReleaseLocks();
    } catch (...) {
        // The files close below, which releases every lock they hold anyway.
    }
    CloseFiles();
}

std::string TDataTable::TableName() const
{
    return FErrorTableName.empty() ? FTableName : FErrorTableName;
}

TDataSession& TDataTable::DataSession() const
{
    return FDataDirectory.DataSession();
}

harrowmark::platform::TClock& TDataTable::Clock() const
{
    return FDataDirectory.DataEngine().Service<TFileRegistry>().Clock();
}

bool TDataTable::ForceBufferFlush() const
{
    return DataSession().FForceBufferFlush;
}

bool TDataTable::StrictChangeDetection() const
{
    return DataSession().FStrictChangeDetection;
}

void TDataTable::RaiseTableError(std::uint16_t Code) const
{
    TErrorNames names;
    names.TableName = TableName();
    FDataDirectory.DataEngine().RaiseError(Code, names);
}

void TDataTable::AssignFile(TEngineFile& File, const std::string& Normal, const std::string& Temp)
{
    // The path is built from FTableName, not TableName(), which may return the name meant for
    // error messages.
    File.SetFileName(FDataDirectory.TableFileName(FTableName, FTemporary ? Temp : Normal));
    File.SetExclusive(FExclusive);
    File.SetInMemory(FDataDirectory.InMemory());
    File.SetTemporary(FTemporary);
}

void TDataTable::AssignFiles()
{
    const TDataEngine& engine = FDataDirectory.DataEngine();
    AssignFile(*FDataFile, engine.FDataExtension, engine.FDataTempExtension);
    AssignFile(*FIndexFile, engine.FIndexExtension, engine.FIndexTempExtension);
}

// Call it only after the data file is open, since the block size and cipher are taken from there.
void TDataTable::MakeBlobFile()
{
    const TDataEngine& engine = FDataDirectory.DataEngine();
    FBlobFile = std::make_unique<TBlobFile>(FDataDirectory.DataEngine(), this, FDataFile->BlobBlockSize());
    AssignFile(*FBlobFile, engine.FBlobExtension, engine.FBlobTempExtension);
    FBlobFile->SetCipher(FDataFile->Cipher());
}

// Opens the files in dependency order: interrupted work is finished first, then data, index and
// BLOB file follow, and the headers are read last. A failure at any step gives back the use count,
// locks and files before the error goes on to the caller.
void TDataTable::OpenTable(bool SystemOpen, bool DoHeaderChecks)
{
    // Counted before the early return, so each further open of an open table needs its own
    // CloseTable. System opens are not counted.
    if (!SystemOpen)
        ++FUseCount;
    if (FIsOpen)
        return;
    FMissingIndex = false;
    // Set before the work is done because ReleaseLocks returns at once while it is false, and the
    // failure path below relies on that call; CloseFiles resets it.
    FIsOpen = true;
    try {
        AssignFiles();
        if (!FTemporary)
            FinishInterruptedRestructure(FDataDirectory, FTableName);
        TFileRegistry& registry = FDataDirectory.DataEngine().Service<TFileRegistry>();
        if (!registry.FileExists(FDataFile->FileName(), FDataDirectory.InMemory(), false))
            RaiseTableError(CAIRN_OSENOENT);
        // A change left half done must be played back before the table's contents are read.
        RecoverAtOpen();
        TPasswordList& passwords = DataSession().FPasswords;
        FDataFile->SetPasswords(passwords.Known());
        FDataFile->SetPasswordRequest([&passwords](std::string& password) { return passwords.Request(password); });
        FDataFile->OpenFile();
        FReadOnly = FReadOnly || FDataFile->ReadOnly();
        FMarkedReadOnly = FDataFile->MarkedReadOnly();
        // For an exclusive table or one marked read-only the pointer stays null, and ReadHeaders
        // and ReleaseLocks then skip the shared table locks.
        if (!FExclusive && !FMarkedReadOnly)
            FDataTableLocks = &FDataDirectory.Locks().AddDataTable(FTableName);
        OpenIndexFile();
        if (FDataFile->BlobFieldCount() > 0) {
            MakeBlobFile();
            FBlobFile->OpenFile();
            WatchFiles();
        }
        // One read-only file makes the whole table read-only. The BLOB pointer is null when the
        // table has no BLOB fields.
        for (TEngineFile* file : {static_cast<TEngineFile*>(FIndexFile.get()), static_cast<TEngineFile*>(FBlobFile.get())}) {
            if (file != nullptr) {
                FReadOnly = FReadOnly || file->ReadOnly();
                FMarkedReadOnly = FMarkedReadOnly || file->MarkedReadOnly();
            }
        }
        FReadOnly = FReadOnly || FMarkedReadOnly;
        ReadHeaders(DoHeaderChecks);
    } catch (...) {
        if (!SystemOpen && FUseCount > 0)
            --FUseCount;
        ReleaseLocks();
        CloseFiles();
        throw;
    }
}

// Opens the index file and, if it is missing or its primary index needs rebuilding, starts the
// repair. The data file must be open already, as FReadOnly decides whether a repair is possible.
void TDataTable::OpenIndexFile()
{
    FIndexFile->SetTable(*FDataFile);
    bool missing = false;
    try {
        FIndexFile->OpenFile();
    } catch (const ECairnEngineError& e) {
        // 11013: another process is creating the missing file right now and
        // keeps it to itself until it is written; the write lock below waits
        // for it, and the check made under that lock finds the file there.
        const bool gone = e.ErrorCode() == CAIRN_OSENOENT || e.ErrorCode() == CAIRN_READERR;
        // Denied access is treated like a missing file only if the table can be written; a
        // read-only table cannot be repaired, so there the error goes to the caller.
        if ((!gone && e.ErrorCode() != CAIRN_OSEACCES) || FReadOnly)
            throw;
        missing = true;
    }
    // A primary index without key fields was recreated and not yet rebuilt
    // (perhaps by a process that stopped half-way).
    if (!missing && !NeedsPrimaryIndex())
        return;
    // Left set for a read-only table whose primary index was not rebuilt, which makes ReadHeaders
    // skip the index check instead of failing the open.
    FMissingIndex = true;
    if (!FReadOnly)
        RepairMissingIndex();
}

void TDataTable::ReadHeaders(bool DoHeaderChecks)
{
    // Lives to the end of the function, so all headers are read and checked under one read lock;
    // default-constructed, it is just an empty holder for tables without shared locks.
    TTableReadLock locked;
    if (FDataTableLocks != nullptr)
        locked = TTableReadLock(*FDataTableLocks);
    FDataFile->ReadHeader();
    FIndexFile->ReadHeader();
    if (FBlobFile)
        FBlobFile->ReadHeader();
    if (DoHeaderChecks) {
        FDataFile->CheckHeader();
        if (!FMissingIndex)
            FIndexFile->CheckHeader();
        if (FBlobFile)
            FBlobFile->CheckHeader();
    }
}

// Gives back one use and shuts the table down only when none remain and no transaction is running.
// After two normal opens the first close lowers the count to 1 and returns; the second reaches 0
// and goes on. A system close leaves the count alone, so it cannot close a table that is in use.
void TDataTable::CloseTable(bool FreeIfTemporary, bool SystemOpen)
{
    if (!FIsOpen)
        return;
    if (!SystemOpen && FUseCount > 0)
        --FUseCount;
    if (FUseCount > 0 || FInTransaction)
        return;
    // Holds the first error while the remaining steps still run, so a failed flush does not leave
    // locks or files behind; it is rethrown at the end.
    std::exception_ptr failure;
    if (FExclusive && !FReadOnly) {
        try {
            if (FTemporary && FreeIfTemporary)
                FreeBuffers(false, false, false);
            else
                FlushBuffers(true, false, false, false, false);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    try {
        ReleaseLocks();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    // With FKeepTablesOpen, a normal close of a shared table releases its locks but keeps the
    // files and FIsOpen, so the next OpenTable returns early.
    if (!(FDataDirectory.FKeepTablesOpen && !SystemOpen && !FExclusive))
        CloseFiles();
    if (failure)
        std::rethrow_exception(failure);
}

void TDataTable::ReleaseLocks()
{
    if (!FIsOpen)
        return;
    UnlockAll(false);
    UnlockAllSemaphores();
    if (FDataTableLocks != nullptr) {
        FDataTableLocks->ReadUnlock();
        FDataTableLocks->WriteUnlock(true);
    }
}

void TDataTable::CloseFiles()
{
    // Index, BLOB, then data file; each one closes whatever happened to the others.
    for (TEngineFile* file : {static_cast<TEngineFile*>(FIndexFile.get()),
                              static_cast<TEngineFile*>(FBlobFile.get()),
                              static_cast<TEngineFile*>(FDataFile.get())}) {
        if (file != nullptr && file->IsOpen()) {
            try {
                file->CloseFile();
            } catch (...) {
            }
        }
    }
    if (FJournal)
        FJournal->Close();
    // The lock object was handed out by the directory's Locks(), so the pointer is only forgotten
    // here, not deleted; the next open asks for it again.
    FDataTableLocks = nullptr;
    FMissingIndex = false;
    FWrittenTo = false;
    FIsOpen = false;
}

}  // namespace cairn
