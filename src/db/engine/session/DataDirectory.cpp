/*
 * Represents a table folder inside a session: holds its open table objects and lock-file manager,
 * turns table names into file paths and tracks the cursors and statements working there. The
 * constructor opens the lock file, and the outcome sets FReadOnly, which CheckNotReadOnly tests
 * later. LowerBound serves both lookup and insertion, so FDataTableList must stay in its order,
 * without regard to case. The list owns its tables, while cursors and statements are plain
 * pointers their owners must remove. During destruction FFreeing switches those removals off.
 */
#include "db/engine/session/DataDirectory.h"

#include "db/engine/core/DataEngine.h"
#include "db/engine/file/FileRegistry.h"
#include "db/engine/session/DataDirectoryLocks.h"
#include "db/engine/session/DataSession.h"
#include "db/engine/session/TableNames.h"

#include <algorithm>

namespace cairn {

TDataDirectory::TDataDirectory(TDataSession& Owner, const std::string& NewName,
                               std::string NewDirectory, bool InMemory)
    : FDataSession(Owner),
      FName(NewName.substr(0, MaxDataDirectoryNameLength)),
      FDirectory(std::move(NewDirectory)),
      FInMemory(InMemory),
      FLocks(std::make_unique<TDataDirectoryLocks>(*this))
{
    // Runs in the body because the lock manager calls back into this object for the engine and the
    // folder; ReadOnly() has its answer only after Open.
    FLocks->Open();
    FReadOnly = FLocks->ReadOnly();
}

TDataDirectory::~TDataDirectory()
{
    // Makes RemoveDataCursor and RemoveQueryStatement do nothing from here on, so a call arriving
    // while tables are freed leaves both lists alone.
    FFreeing = true;
    // Tables first: closing one may still release locks in the lock file.
    while (!FDataTableList.empty())
        FDataTableList.pop_back();
    FDataCursorList.clear();
    FQueryStatementList.clear();
}

TDataEngine& TDataDirectory::DataEngine() const
{
    return FDataSession.DataEngine();
}

std::string TDataDirectory::DatabaseName() const
{
    std::string name = FDirectory;
    if (!name.empty() && name.back() == '/')
        name.pop_back();
    return name;
}

void TDataDirectory::DecUseCount()
{
    // The count is unsigned 16-bit: a decrement at 0 would wrap to 65535.
    if (FUseCount > 0)
        --FUseCount;
}

std::vector<std::string> TDataDirectory::ListTableNames() const
{
    return FolderTableNames(DataEngine(), FDirectory);
}

std::vector<std::string> FolderTableNames(TDataEngine& Engine, const std::string& Folder)
{
    std::vector<std::string> entries;
    auto& fileSystem = Engine.Service<TFileRegistry>().FileSystem();
    fileSystem.ListFolder(Folder.empty() ? std::string(".") : Folder, entries);
    const std::string& extension = Engine.FDataExtension;
    std::vector<std::string> names;
    for (const std::string& entry : entries) {
        // Strictly longer, so a file named just like the extension does not yield an empty table
        // name.
        if (entry.size() > extension.size() && entry.compare(entry.size() - extension.size(), extension.size(), extension) == 0)
            names.push_back(entry.substr(0, entry.size() - extension.size()));
    }
    return names;
}

std::string TDataDirectory::TableFileName(const std::string& TableName, const std::string& Extension) const
{
    return FDirectory + TableName + Extension;
}

bool TDataDirectory::DataTableExists(const std::string& SearchTableName, bool OpenOnly, bool IsTemporary)
{
    // An open table counts whatever IsTemporary says, and without a look at the disk.
    if (FindDataTable(SearchTableName) != nullptr)
        return true;
    if (OpenOnly)
        return false;
    const TDataEngine& engine = DataEngine();
    const std::string& extension = IsTemporary ? engine.FDataTempExtension : engine.FDataExtension;
    return DataEngine().Service<TFileRegistry>().FileExists(TableFileName(SearchTableName, extension),
                                                            FInMemory, false);
}

std::string TDataDirectory::GetTempDataTableName()
{
    const std::string& extension = DataEngine().FDataTempExtension;
    const std::string path = DataEngine().GetTempFileName(FDirectory, extension, [&](const std::string& Candidate) {
        // Strips folder and extension: with folder "a/" and a four-character extension, "a/T1.tmp"
        // has 8 characters, so 8 - 2 - 4 = 2 remain, "T1".
        const std::string name = Candidate.substr(FDirectory.size(), Candidate.size() - FDirectory.size() - extension.size());
        if (DataTableExists(name, false, true))
            return true;
        // The table's own files are made with create-new: a name one of them
        // would take must be free, whatever is there (a link included).
        TFileRegistry& registry = DataEngine().Service<TFileRegistry>();
        for (const std::string* other : {&DataEngine().FDataExtension, &DataEngine().FIndexExtension,
                                         &DataEngine().FBlobExtension})
            if (registry.NameTaken(TableFileName(name, *other), FInMemory))
                return true;
        return false;
    });
    return path.substr(FDirectory.size(), path.size() - FDirectory.size() - extension.size());
}

void TDataDirectory::CheckNotReadOnly(const std::string& TableName) const
{
    if (FReadOnly) {
        TErrorNames names;
        names.TableName = TableName;
        DataEngine().RaiseError(CAIRN_OSEACCES, names);
    }
}

std::vector<std::unique_ptr<TDataTableBase>>::const_iterator
TDataDirectory::LowerBound(const std::string& TableName) const
{
    // Binary search: a listed table must not change its name in place, or later searches may miss
    // it.
    return std::lower_bound(FDataTableList.begin(), FDataTableList.end(), TableName,
                            [](const std::unique_ptr<TDataTableBase>& Table, const std::string& Name) {
                                return CompareNamesNoCase(Table->DataTableName(), Name) < 0;
                            });
}

TDataTableBase* TDataDirectory::FindDataTable(const std::string& TableName) const
{
    const auto it = LowerBound(TableName);
    // LowerBound gives the first name not below the wanted one, which may be a different name or
    // the end.
    return it != FDataTableList.end() && SameNameNoCase((*it)->DataTableName(), TableName) ? it->get() : nullptr;
}

std::vector<TDataTableBase*> TDataDirectory::DataTables() const
{
    // The copied pointers keep no table alive: one freed during the pass must not be touched
    // again.
    std::vector<TDataTableBase*> tables;
    for (const auto& table : FDataTableList)
        tables.push_back(table.get());
    return tables;
}

TDataTableBase& TDataDirectory::InsertDataTable(std::unique_ptr<TDataTableBase> Table)
{
    // Duplicates are not refused: an equal name goes in front of the old one, and FindDataTable
    // then returns the new object.
    const auto at = LowerBound(Table->DataTableName());
    return **FDataTableList.insert(at, std::move(Table));
}

std::unique_ptr<TDataTableBase> TDataDirectory::RemoveDataTable(const TDataTableBase& Table)
{
    const auto it = std::find_if(FDataTableList.begin(), FDataTableList.end(),
                                 [&](const auto& t) { return t.get() == &Table; });
    if (it == FDataTableList.end())
        return nullptr;
    // Moved out before the erase, which would otherwise free the table.
    std::unique_ptr<TDataTableBase> removed = std::move(*it);
    FDataTableList.erase(it);
    return removed;
}

namespace {

void RemoveFrom(std::vector<TSafeObject*>& List, TSafeObject& Object)
{
    // Takes out every occurrence, so one removal undoes repeated additions of the same object; an
    // unlisted object changes nothing.
    List.erase(std::remove(List.begin(), List.end(), &Object), List.end());
}

}  // namespace

void TDataDirectory::AddDataCursor(TSafeObject& Cursor)
{
    FDataCursorList.push_back(&Cursor);
}

void TDataDirectory::RemoveDataCursor(TSafeObject& Cursor)
{
    if (!FFreeing)
        RemoveFrom(FDataCursorList, Cursor);
}

void TDataDirectory::AddQueryStatement(TSafeObject& Statement)
{
    FQueryStatementList.push_back(&Statement);
}

void TDataDirectory::RemoveQueryStatement(TSafeObject& Statement)
{
    if (!FFreeing)
        RemoveFrom(FQueryStatementList, Statement);
}

}  // namespace cairn
