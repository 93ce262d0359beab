// START TRANSACTION, COMMIT, ROLLBACK: a transaction over the tables of the
// statement's database (DirectoryTables.h). Inside one, the statements that
// need a table for themselves (CREATE TABLE, ALTER TABLE, EMPTY TABLE,
// EXPORT ... EXCLUSIVE) and changes to a table of another database are
// refused before they run; an execution error rolls the whole transaction
// back (TQueryStatement).
#include "db/sql/DataQuery.h"

#include "db/engine/cairneng.h"
#include "db/sql/StatementTable.h"

namespace cairn {

void TDataQuery::ParseTransactionStatement()
{
    ParseEndOfStatement();
}

void TDataQuery::RaiseTransactionError(const std::string& Message) const
{
    FVerifier.ExecutionError(Message, FStatementLine, FStatementColumn);
}

void TDataQuery::CheckAllowedInTransaction() const
{
    if (!FStatementDirectory->FInTransaction) return;
    const std::string kind = StatementTypeName(FQueryType);
    if (FResultTarget && FResultExclusive)
        RaiseTransactionError(kind + " cannot run inside a transaction: COMMIT or ROLLBACK first");
    if (FResultTarget && (FQueryType == scInsert || FQueryType == scUpdate || FQueryType == scDelete) &&
        &FResultTarget->Directory() != FStatementDirectory)
        RaiseTransactionError(kind + " of a table in another database cannot run inside this database's transaction");
}

// Checked when prepared, so that a START, COMMIT or ROLLBACK out of order
// leaves an open transaction open; and again when run.
void TDataQuery::PrepareTransactionStatement()
{
    const std::string database = "Database '" + FStatementDirectory->DatabaseName() + "'";
    if (FQueryType == scStartTransaction && FStatementDirectory->FInTransaction)
        RaiseTransactionError(database + " already has an active transaction");
    if (FQueryType != scStartTransaction && !FStatementDirectory->FInTransaction)
        RaiseTransactionError(database + " has no active transaction");
}

void TDataQuery::ExecuteStartTransaction()
{
    PrepareTransactionStatement();
    StartDirectoryTransaction(*FStatementDirectory);
}

void TDataQuery::ExecuteCommit()
{
    PrepareTransactionStatement();
    CommitDirectoryTransaction(*FStatementDirectory);
}

void TDataQuery::ExecuteRollback()
{
    PrepareTransactionStatement();
    RollbackDirectoryTransaction(*FStatementDirectory);
}

}  // namespace cairn
