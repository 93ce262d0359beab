/*
 * Opens, closes, creates, deletes and renames the tables of a folder by name, and runs the
 * folder's transaction over them. Opening reuses the object the folder already lists under the
 * name, or makes one and lists it once its files are open; closing frees it when no user,
 * transaction or keep-open setting holds it. A table joins a running transaction when it is
 * opened, and from then on the object outlives its last user until commit or rollback has finished
 * with it. Creating, deleting and renaming need a table that nobody uses and no transaction holds,
 * and first free an idle object so that its files are closed.
 */
#include "db/engine/table/DirectoryTables.h"

#include "db/engine/core/DataEngine.h"

namespace cairn {
namespace {

[[noreturn]] void RaiseNamed(TDataDirectory& Directory, std::uint16_t Code, const std::string& TableName)
{
    TErrorNames names;
    names.TableName = TableName;
    names.DatabaseName = Directory.DatabaseName();
    Directory.DataEngine().RaiseError(Code, names);
}

TDataTable* Find(TDataDirectory& Directory, const std::string& TableName)
{
    return static_cast<TDataTable*>(Directory.FindDataTable(TableName));
}

bool IsClient(const TTableOpenOptions& Options)
{
    // True when the two flags are equal, so a plain open with neither set counts as a client. An
    // open with just one of them set does not.
    return Options.SourceTable == Options.ResultSet || !(Options.SourceTable || Options.ResultSet);
}

void JoinTransaction(TDataDirectory& Directory, TDataTable& Table, const TTableOpenOptions& Options)
{
    if (!Directory.FInTransaction || Directory.FRestrictedTransaction || Options.ResultSet)
        return;
    // Opened again inside the transaction: it holds the table already.
    if (Table.FInTransaction)
        return;
    try {
        Table.FDirectoryTransaction = TTableTransaction(Table);
    } catch (...) {
        // The open that could not join is undone.
        try {
            // Closing takes back the use that OpenTable counted. An error in closing is swallowed
            // so that the caller sees why the join failed.
            Table.CloseTable(false, Options.SystemOpen);
        } catch (...) {
        }
        throw;
    }
}

void CheckNameLength(TDataDirectory& Directory, const std::string& TableName, std::uint16_t Code)
{
    if (TableName.size() > MaxTableNameLength)
        RaiseNamed(Directory, Code, TableName);
}

}  // namespace

TDataTable& OpenDataTable(TDataDirectory& Directory, const std::string& TableName, const TTableOpenOptions& Options)
{
    CheckNameLength(Directory, TableName, CAIRN_OSENOENT);
    if (TDataTable* table = Find(Directory, TableName)) {
        // A system open of a listed table counts no use and does not open it again.
        if (Options.SystemOpen)
            return *table;
        if (table->UseCount() > 0 || table->FInTransaction || Directory.FKeepTablesOpen) {
            // Exclusive use on either side rules out sharing. The last part lets a table back in
            // that only the transaction holds: with FExclusive set, UseCount 0 and FInTransaction
            // true, the condition is false and the table opens again.
            if ((table->FExclusive || Options.Exclusive) && (table->UseCount() > 0 || !table->FInTransaction))
                RaiseNamed(Directory, CAIRN_OSEACCES, table->TableName());
            table->OpenTable(false, Options.DoHeaderChecks);
            JoinTransaction(Directory, *table, Options);
        } else {
            // Nobody uses the table, no transaction holds it and the folder does not keep it open,
            // so this open may set the modes. They must be in place before OpenTable acts on them.
            table->FExclusive = Options.Exclusive;
            table->FTemporary = Options.Temporary;
            table->FRebuildMissingIndex = Options.RebuildMissingIndex;
            table->OpenTable(false, Options.DoHeaderChecks);
            JoinTransaction(Directory, *table, Options);
        }
        // Counted only after the join: a failed join takes back the use through CloseTable but
        // would not take back this count.
        if (IsClient(Options))
            ++table->FClientUseCount;
        return *table;
    }
    auto table = std::make_unique<TDataTable>(Directory, TableName, Options.ErrorTableName);
    table->FExclusive = Options.Exclusive;
    table->FTemporary = Options.Temporary;
    table->FReadOnly = Directory.ReadOnly();
    table->FRebuildMissingIndex = Options.RebuildMissingIndex;
    table->OpenTable(Options.SystemOpen, Options.DoHeaderChecks);
    if (!Options.SystemOpen && IsClient(Options))
        ++table->FClientUseCount;
    JoinTransaction(Directory, *table, Options);
    // The object is listed last. If opening or joining throws, it is freed here and the folder
    // never sees it.
    return static_cast<TDataTable&>(Directory.InsertDataTable(std::move(table)));
}

void CloseDataTable(TDataDirectory& Directory, TDataTable& Table, bool FreeIfTemporary,
                    const TTableOpenOptions& Options)
{
    // The object itself is compared, not just the name, so a table that is no longer the listed
    // one is refused.
    if (Directory.FindDataTable(Table.DataTableName()) != &Table)
        RaiseNamed(Directory, CAIRN_OSENOENT, Table.TableName());
    if (Options.SystemOpen) {
        Table.CloseTable(FreeIfTemporary, true);
        if (Table.UseCount() == 0 && !Table.FInTransaction)
            Directory.RemoveDataTable(Table);
        return;
    }
    // A table held only by the transaction has no use left to give back, and this test keeps the
    // count from going below zero.
    if (Table.UseCount() > 0)
        Table.CloseTable(FreeIfTemporary, false);
    // FKeepTablesOpen keeps only shared tables. An exclusive one is freed at its last close, or
    // its files would stay shut to everyone else.
    if (Table.UseCount() == 0 && !Table.FInTransaction && (!Directory.FKeepTablesOpen || Table.FExclusive)) {
        Directory.RemoveDataTable(Table);
        // Table no longer exists at this point, so its client count below must not be touched.
        return;
    }
    if (IsClient(Options) && Table.FClientUseCount > 0)
        --Table.FClientUseCount;
}

void StartDirectoryTransaction(TDataDirectory& Directory)
{
    // No table joins here. A table that is already open comes in only when OpenDataTable is called
    // for it again.
    Directory.FInTransaction = true;
}

namespace {

// Ends the transaction of every table in it, by Finish, and frees the
// objects nobody uses any longer.
template <class F>
void EndDirectoryTransaction(TDataDirectory& Directory, F&& Finish)
{
    // The flag falls first, so the folder is out of the transaction even when finishing a table
    // throws.
    Directory.FInTransaction = false;
    for (TDataTableBase* base : Directory.DataTables()) {
        auto& table = static_cast<TDataTable&>(*base);
        if (!table.FInTransaction)
            continue;
        Finish(table);
        // Tables closed during the transaction were kept only for its sake and are freed now, by
        // the same rule as in CloseDataTable.
        if (table.UseCount() == 0 && !table.FInTransaction && (!Directory.FKeepTablesOpen || table.FExclusive))
            Directory.RemoveDataTable(table);
    }
}

}  // namespace

void CommitDirectoryTransaction(TDataDirectory& Directory)
{
    std::exception_ptr failure;
    EndDirectoryTransaction(Directory, [&](TDataTable& Table) {
        // After one failure the remaining tables are rolled back. If the second of three tables
        // fails, the first stays committed, the third is rolled back, and the error is raised
        // after the loop.
        if (failure) {
            Table.FDirectoryTransaction.Rollback();
            return;
        }
        try {
            Table.FDirectoryTransaction.Commit(false, true);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
}

void RollbackDirectoryTransaction(TDataDirectory& Directory) noexcept
{
    EndDirectoryTransaction(Directory, [](TDataTable& Table) {
        try {
            Table.FDirectoryTransaction.Rollback();
        } catch (...) {
            // Its files close with the object, which drops what is held back.
            Table.FInTransaction = false;
        }
    });
}

TDataTable& CreateDataTable(TDataDirectory& Directory, const std::string& TableName, bool IsTemporary,
                            const TTableDefinition& Definition)
{
    Directory.CheckNotReadOnly(TableName);
    CheckNameLength(Directory, TableName, CAIRN_OSEACCES);
    if (TDataTable* table = Find(Directory, TableName)) {
        if (table->UseCount() > 0 || table->FInTransaction)
            RaiseNamed(Directory, CAIRN_OSEACCES, TableName);
        // An idle object of a table kept open: its files close before they are made anew.
        Directory.RemoveDataTable(*table).reset();
    }
    auto table = std::make_unique<TDataTable>(Directory, TableName);
    table->FTemporary = IsTemporary;
    // CreateTable leaves one use counted, so the caller must give the table back through
    // CloseDataTable. If it throws, the object is freed without having been listed.
    table->CreateTable(Definition);
    return static_cast<TDataTable&>(Directory.InsertDataTable(std::move(table)));
}

namespace {

// Runs a whole-table operation on an object of its own. An idle object of
// the table (kept open by the folder) is freed first, which closes its files.
template <class F>
void WithIdleTable(TDataDirectory& Directory, const std::string& TableName, F&& Action)
{
    Directory.CheckNotReadOnly(TableName);
    if (TDataTable* table = Find(Directory, TableName)) {
        if (table->UseCount() > 0 || table->FInTransaction)
            RaiseNamed(Directory, CAIRN_OSEACCES, TableName);
        Directory.RemoveDataTable(*table).reset();
    }
    // This object is never listed or opened, and its FTemporary stays false, so the action looks
    // for the files under their normal extensions.
    TDataTable temporary(Directory, TableName);
    Action(temporary);
}

}  // namespace

void DeleteDataTable(TDataDirectory& Directory, const std::string& TableName)
{
    WithIdleTable(Directory, TableName, [](TDataTable& Table) { Table.DeleteTable(); });
}

void RenameDataTable(TDataDirectory& Directory, const std::string& TableName, TDataDirectory& NewDirectory,
                     const std::string& NewTableName, bool BackupExtensions)
{
    // The target folder is checked before WithIdleTable checks the source, so a read-only target
    // raises before an idle object is freed or a file moves.
    NewDirectory.CheckNotReadOnly(NewTableName);
    WithIdleTable(Directory, TableName, [&](TDataTable& Table) {
        Table.RenameTable(NewDirectory, NewTableName, BackupExtensions);
    });
}

}  // namespace cairn
