// TDataTable: the rollback journal: which files it watches, and playing back
// a journal that a killed writer left, on opening and under the table locks.
#include "db/engine/core/DataEngine.h"
#include "db/engine/file/FileRegistry.h"
#include "db/engine/session/DataDirectoryLocks.h"
#include "db/engine/table/ChangeJournal.h"
#include "db/engine/table/DataTable.h"
#include "db/engine/table/TableWriteLock.h"

namespace cairn {

bool TDataTable::Journaled() const
{
    return !FDataDirectory.InMemory() && !FTemporary;
}

void TDataTable::WatchFiles()
{
    if (!FJournal)
        FJournal = std::make_unique<TChangeJournal>(FDataDirectory.DataEngine(), *this);
    const bool journaled = Journaled();
    FJournal->SetFileName(FDataDirectory.TableFileName(FTableName, FDataDirectory.DataEngine().FJournalExtension),
                          FDataDirectory.InMemory());
    FJournal->Watch(0, journaled ? FDataFile.get() : nullptr);
    FJournal->Watch(1, journaled ? FIndexFile.get() : nullptr);
    FJournal->Watch(2, journaled && FBlobFile ? FBlobFile.get() : nullptr);
}

bool TDataTable::PlayBackJournal()
{
    if (!FJournal || !Journaled() || FReadOnly || !FJournal->Hot())
        return false;
    // Files this object has not opened (yet) are opened for the playback
    // alone; the index file may be missing, the BLOB file too.
    const TDataEngine& engine = FDataDirectory.DataEngine();
    const std::string* extensions[TChangeJournal::FileKinds] = {&engine.FDataExtension, &engine.FIndexExtension,
                                                                &engine.FBlobExtension};
    TEngineFile* own[TChangeJournal::FileKinds] = {FDataFile.get(), FIndexFile.get(), FBlobFile.get()};
    std::vector<std::unique_ptr<TEngineFile>> opened;
    TChangeJournal::TFiles files{};
    for (std::size_t kind = 0; kind < TChangeJournal::FileKinds; ++kind) {
        if (own[kind] != nullptr && own[kind]->IsOpen()) {
            files[kind] = own[kind];
            continue;
        }
        auto file = std::make_unique<TEngineFile>(FDataDirectory.DataEngine());
        file->SetFileName(FDataDirectory.TableFileName(FTableName, *extensions[kind]));
        file->SetExclusive(FExclusive);
        if (!file->Exists())
            continue;
        file->OpenFile();
        files[kind] = file.get();
        opened.push_back(std::move(file));
    }
    const bool played = FJournal->Recover(files);
    for (const std::unique_ptr<TEngineFile>& file : opened)
        file->CloseFile();
    return played;
}

void TDataTable::RecoverAtOpen()
{
    WatchFiles();
    if (!Journaled() || !FJournal->Hot())
        return;
    // A live writer's journal is hot too while it writes: the write lock
    // waits for it, and the look taken under the lock tells.
    TDataTableLocks* locks = FExclusive ? nullptr : &FDataDirectory.Locks().AddDataTable(FTableName);
    TTableWriteLock locked;
    if (locks != nullptr)
        locked = TTableWriteLock(*locks, true);
    PlayBackJournal();
    locked.Release();
}

bool TDataTable::RecoverJournal()
{
    if (!FJournal || FJournal->Active() || !FJournal->Hot())
        return false;
    TTableWriteLock locked;
    if (FDataTableLocks != nullptr)
        locked = TTableWriteLock(*FDataTableLocks, !FInTransaction);
    const bool played = PlayBackJournal();
    if (played)
        FreeBuffers(false, true, true);
    locked.Release();
    return played;
}

bool TDataTable::ReadLockAfterRecovery()
{
    // A reader must not read what a killed writer left half done: it gives
    // up its read lock, plays the journal back under the write lock, and
    // reads from the start again.
    FDataTableLocks->ReadUnlock();
    RecoverJournal();
    FDataTableLocks->ReadLock();
    PerformChangeDetection();
    return true;
}

}  // namespace cairn
