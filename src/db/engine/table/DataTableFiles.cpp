// TDataTable: creating, deleting, renaming and emptying the files, and their
// buffers.
#include "db/engine/core/DataEngine.h"
#include "db/engine/data/FieldValidation.h"
#include "db/engine/file/FileRegistry.h"
#include "db/engine/file/TableFlush.h"
#include "db/engine/session/DataSession.h"
#include "db/engine/table/ChangeJournal.h"
#include "db/engine/table/DataTable.h"

namespace cairn {

// The files are made in a fixed order: data, index, BLOB. The index file is tied to a data file
// that already has its fields, and only those fields tell whether a BLOB file is needed. An
// exception from any step ends in the catch block, which removes what was made and passes the same
// exception on.
void TDataTable::CreateTable(const TTableDefinition& Definition)
{
    // The use count and the open flag go up before any file exists, so the catch block has to take
    // both back.
    ++FUseCount;
    FIsOpen = true;
    FExclusive = true;
    TDataEngine& engine = FDataDirectory.DataEngine();
    try {
        // Definition is const, so the fields are checked on a copy, and that copy is what
        // SetFieldDefinitions gets later. The check comes before AssignFiles: a bad definition
        // raises before a file is created.
        std::vector<TFieldDefinition> fields = Definition.Fields;
        ValidateFieldDefinitions(engine, TableName(), fields);
        AssignFiles();
        FDataFile->SetCreateExclusive(Definition.CreateExclusive);
        FIndexFile->SetCreateExclusive(Definition.CreateExclusive);
        FDataFile->CreateFile();
        const bool encrypted = !Definition.Password.empty();
        TMd5Digest digest{};
        if (encrypted) {
            // The password must be set before the header and field definitions are written below.
            // The header itself gets only the digest and the flag, while the session keeps the
            // password in its own list.
            FDataFile->SetPassword(Definition.Password);
            DataSession().FPasswords.Add(Definition.Password);
            digest = TTableCipher(Definition.Password).PasswordDigest();
        }
        FDataFile->UpdateHeader(Definition.LocaleID, Definition.UserMajorVersion, Definition.LastAutoIncID, Definition.BlobBlockSize,
                                Definition.IndexPageSize, Definition.Description, digest, encrypted,
                                Definition.UserMinorVersion);
        FDataFile->SetFieldDefinitions(fields);
        FDataFile->WriteHeader(true);
        FDataFile->WriteFieldDefinitions();
        FDataFile->InitializeBuffers();

        FIndexFile->SetTable(*FDataFile);
        FIndexFile->CreateFile();
        // Without a primary index of its own the table passes an empty definition here, which
        // stands for the automatic index on the record identifier.
        FIndexFile->AddPrimaryIndex(Definition.HasPrimaryIndex ? Definition.PrimaryIndex : TIndexDefinition{});
        for (const TIndexDefinition& index : Definition.SecondaryIndexes)
            FIndexFile->AddSecondaryIndex(index);
        FIndexFile->SetFullTextIndex(Definition.TextIndexFields);
        FIndexFile->WriteHeader(true);
        FIndexFile->WriteIndexDefinitions(true);
        FIndexFile->InitializeBuffers();

        // A table without BLOB fields keeps FBlobFile null, which is why the other methods test
        // the pointer before using it.
        if (FDataFile->BlobFieldCount() > 0) {
            MakeBlobFile();
            FBlobFile->SetCreateExclusive(Definition.CreateExclusive);
            FBlobFile->CreateFile();
            FBlobFile->WriteHeader(true);
            FBlobFile->InitializeBuffers();
        }
        // The journal starts watching only when all the files are complete. If this step fails,
        // the files are removed like after any other failure.
        WatchFiles();
    } catch (...) {
        for (TEngineFile* file : {static_cast<TEngineFile*>(FIndexFile.get()),
                                  static_cast<TEngineFile*>(FBlobFile.get()),
                                  static_cast<TEngineFile*>(FDataFile.get())}) {
            // Only an open file is deleted. When the index definitions fail, for example, the
            // index and data files go, while a BLOB file was never reached and a file of that name
            // on disk is left alone.
            if (file == nullptr || !file->IsOpen())
                continue;
            // Each file has its own try, so one that cannot be closed or deleted does not stop the
            // rest. The errors swallowed here do not replace the first one: the throw at the end
            // still raises that.
            try {
                file->CloseFile();
                file->DeleteFile();
            } catch (...) {
            }
        }
        FBlobFile.reset();
        --FUseCount;
        FIsOpen = false;
        throw;
    }
}

namespace {

// Each file of the table that exists: its path with the normal extension.
template <class F>
void ForEachTableFile(TDataDirectory& Directory, const std::string& TableName, bool Temporary, F&& Action)
{
    const TDataEngine& engine = Directory.DataEngine();
    TFileRegistry& registry = Directory.DataEngine().Service<TFileRegistry>();
    // The first index is the kind (0 data, 1 index, 2 BLOB), the second picks the temporary
    // extension: kind 1 of a temporary table is extensions[1][1], FIndexTempExtension.
    // RenameTable's arrays must keep the same order of kinds, since it uses Kind as their index.
    const std::string* extensions[3][2] = {
        {&engine.FDataExtension, &engine.FDataTempExtension},
        {&engine.FIndexExtension, &engine.FIndexTempExtension},
        {&engine.FBlobExtension, &engine.FBlobTempExtension},
    };
    for (int kind = 0; kind < 3; ++kind) {
        const std::string path = Directory.TableFileName(TableName, *extensions[kind][Temporary ? 1 : 0]);
        // A missing file is passed over without an error, as a table without BLOB fields has no
        // BLOB file.
        if (registry.FileExists(path, Directory.InMemory(), false))
            Action(kind, path);
    }
}

void DeleteJournalFile(TDataDirectory& Directory, const std::string& TableName)
{
    TFileRegistry& registry = Directory.DataEngine().Service<TFileRegistry>();
    const std::string path = Directory.TableFileName(TableName, Directory.DataEngine().FJournalExtension);
    if (registry.FileExists(path, Directory.InMemory(), false))
        registry.DeleteFile(path, Directory.InMemory());
}

}  // namespace

void TDataTable::DeleteTable()
{
    TFileRegistry& registry = FDataDirectory.DataEngine().Service<TFileRegistry>();
    // The journal goes first: one that outlived its table could be taken for the journal of a
    // later table with the same name.
    DeleteJournalFile(FDataDirectory, FTableName);
    ForEachTableFile(FDataDirectory, FTableName, FTemporary, [&](int, const std::string& Path) {
        // The registry reports failure as a negative error code, so the sign is turned before
        // raising. Raising ends the walk, and files earlier in the order data, index, BLOB are
        // gone by then.
        if (const std::int32_t result = registry.DeleteFile(Path, FDataDirectory.InMemory()); result < 0)
            RaiseTableError(static_cast<std::uint16_t>(-result));
    });
}

void TDataTable::RenameTable(TDataDirectory& NewDataDirectory, const std::string& NewTableName, bool BackupExtensions)
{
    const TDataEngine& engine = FDataDirectory.DataEngine();
    TFileRegistry& registry = FDataDirectory.DataEngine().Service<TFileRegistry>();
    const std::string* normal[3] = {&engine.FDataExtension, &engine.FIndexExtension, &engine.FBlobExtension};
    const std::string* backup[3] = {&engine.FDataBackupExtension, &engine.FIndexBackupExtension,
                                    &engine.FBlobBackupExtension};
    ForEachTableFile(FDataDirectory, FTableName, FTemporary, [&](int Kind, const std::string& Path) {
        // The target has the backup or the normal extension and never a temporary one, so a
        // temporary table becomes an ordinary one by being renamed.
        const std::string target = NewDataDirectory.TableFileName(NewTableName, *(BackupExtensions ? backup : normal)[Kind]);
        // Only an older backup is cleared out of the way. Under normal extensions nothing is
        // deleted here, and an existing target is left for RenameFile to deal with.
        if (BackupExtensions && registry.FileExists(target, NewDataDirectory.InMemory(), false))
            registry.DeleteFile(target, NewDataDirectory.InMemory());
        if (const std::int32_t result = registry.RenameFile(Path, FDataDirectory.InMemory(), target); result < 0)
            RaiseTableError(static_cast<std::uint16_t>(-result));
    });
    // A table is renamed only while nothing changes it: its journal is over.
    DeleteJournalFile(FDataDirectory, FTableName);
    // The name changes only now because the files and the journal above are found by the old one.
    // After a failed rename the object still has its old name.
    FTableName = NewTableName;
    if (FIsOpen)
        WatchFiles();
}

void TDataTable::EmptyTable()
{
    // Cached changes are dropped unwritten, or they would grow the files again.
    FreeBuffers(false, false, false);
    // One change: the journal keeps what the cuts take until the data
    // header, written last, commits it.
    try {
        // The index and BLOB headers must be on disk before the data header, since writing that
        // one commits the change.
        EmptyIndex();
        if (FBlobFile) {
            FBlobFile->ClearHeader();
            FBlobFile->WriteHeader(true);
        }
        FDataFile->ClearHeader();
        // The new stamp is how other users learn of the cut: their change detection compares it
        // and drops caches that still hold the old records.
        FDataFile->UpdateHeaderStamp();
        FDataFile->WriteHeader(true);
    } catch (...) {
        // Undo puts the files back, but the headers in memory were already cleared. The caches are
        // therefore dropped again, and this time the headers and index definitions are read back
        // from disk.
        if (FJournal)
            FJournal->Undo();
        FreeBuffers(false, true, true);
        throw;
    }
    if (FJournal)
        FJournal->Commit();
}

void TDataTable::EmptyIndex()
{
    // Cached pages belong to the old index and must go before the header is cleared. This method
    // neither moves the data stamp nor commits the journal; EmptyTable does both after calling it.
    FIndexFile->FreeBuffers();
    FIndexFile->ClearHeader();
    FIndexFile->WriteHeader(true);
}

void TDataTable::FlushBuffers(bool AdjustBuffers, bool ForceDataHeader, bool ForceIndexHeader,
                              bool ForceBlobHeader, bool ForceOSFlush)
{
    TTableFlushOptions options;
    options.AdjustBuffers = AdjustBuffers;
    options.ForceDataHeader = ForceDataHeader;
    options.ForceIndexHeader = ForceIndexHeader;
    options.ForceBlobHeader = ForceBlobHeader;
    options.ForceOSFlush = ForceOSFlush;
    // The flush gets the journal only while the table counts as journaled; otherwise it gets null,
    // just as it does for a missing BLOB file.
    TWriteJournal* journal = FJournal && Journaled() ? FJournal.get() : nullptr;
    FlushTableFiles(*this, {FDataFile.get(), FIndexFile.get(), FBlobFile.get(), journal}, options);
}

// A closed or absent file is skipped even when its flag is set. The data stamp is the one other
// users compare to notice a change.
void TDataTable::UpdateHeaderStamps(bool UpdateDataHeader, bool UpdateIndexHeader, bool UpdateBlobHeader)
{
    if (UpdateDataHeader && FDataFile->IsOpen())
        FDataFile->UpdateHeaderStamp();
    if (UpdateIndexHeader && FIndexFile->IsOpen())
        FIndexFile->UpdateHeaderStamp();
    if (UpdateBlobHeader && FBlobFile && FBlobFile->IsOpen())
        FBlobFile->UpdateHeaderStamp();
}

// Cached changes are lost here, not written, so a caller that wants to keep them must call
// FlushBuffers first.
void TDataTable::FreeBuffers(bool AdjustBuffers, bool ReadHeaders, bool ReadIndexes)
{
    for (TBufferedFile* file : {static_cast<TBufferedFile*>(FDataFile.get()),
                                static_cast<TBufferedFile*>(FIndexFile.get()),
                                static_cast<TBufferedFile*>(FBlobFile.get())}) {
        if (file == nullptr || !file->IsOpen())
            continue;
        file->FreeBuffers();
        if (AdjustBuffers)
            file->AdjustBuffers();
        if (ReadHeaders)
            file->ReadHeader();
    }
    // The definitions are read after the loop, when the index file has dropped its old pages and,
    // if asked, reread its header.
    if (ReadIndexes && FIndexFile->IsOpen())
        FIndexFile->ReadIndexDefinitions();
}

void TDataTable::FlushOSBuffers()
{
    // Nothing is flushed for a read-only table, nor when ForceBufferFlush is in effect.
    if (FReadOnly || ForceBufferFlush())
        return;
    for (TEngineFile* file : {static_cast<TEngineFile*>(FDataFile.get()),
                              static_cast<TEngineFile*>(FIndexFile.get()),
                              static_cast<TEngineFile*>(FBlobFile.get())}) {
        if (file != nullptr && file->IsOpen())
            file->Flush();
    }
}

}  // namespace cairn
