/*
 * Ties a table's transaction to the life of a handle. The table pointer is its whole state: Commit
 * and Rollback clear it before they call the table, so one handle ends its transaction once, even
 * when that call throws.
 */
#include "db/engine/table/TableTransaction.h"

#include "db/engine/table/DataTable.h"

#include <utility>

namespace cairn {

TTableTransaction::TTableTransaction(TDataTable& Table) : FTable(&Table)
{
    // If this throws, the destructor does not run, so no rollback follows.
    Table.StartTransaction();
}

TTableTransaction::~TTableTransaction()
{
    try {
        Rollback();
    } catch (...) {
        // The table object releases what it holds when it closes.
    }
}

TTableTransaction::TTableTransaction(TTableTransaction&& Other) noexcept
    : FTable(std::exchange(Other.FTable, nullptr))
{
}

TTableTransaction& TTableTransaction::operator=(TTableTransaction&& Other) noexcept
{
    if (this != &Other) {
        try {
            Rollback();
        } catch (...) {
            // As in the destructor.
        }
        FTable = std::exchange(Other.FTable, nullptr);
    }
    return *this;
}

void TTableTransaction::Commit(bool ForceFlush, bool ReleaseLocks)
{
    if (TDataTable* table = std::exchange(FTable, nullptr))
        table->CommitTransaction(ForceFlush, ReleaseLocks);
}

void TTableTransaction::Rollback()
{
    if (TDataTable* table = std::exchange(FTable, nullptr))
        table->RollbackTransaction();
}

}  // namespace cairn
