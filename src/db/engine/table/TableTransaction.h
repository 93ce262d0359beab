#pragma once
// TTableTransaction: a transaction on one table object. Inside it nothing
// reaches the disk (flushes only raise the update stamps) and record and
// table unlocks are deferred to its end. The handle is the transaction's
// one owner: a transaction not committed when the handle goes is rolled
// back (its changes dropped, its deferred unlocks made). Move-only.
//
// Invariant: while a handle is active its table is in a transaction, and no
// other handle is active on that table.
// Not thread-safe: it belongs to the session's thread, as the table does.

namespace cairn {

class TDataTable;

class TTableTransaction {
public:
    TTableTransaction() = default;
    explicit TTableTransaction(TDataTable& Table);
    ~TTableTransaction();
    TTableTransaction(TTableTransaction&& Other) noexcept;
    TTableTransaction& operator=(TTableTransaction&& Other) noexcept;
    TTableTransaction(const TTableTransaction&) = delete;
    TTableTransaction& operator=(const TTableTransaction&) = delete;

    bool Active() const { return FTable != nullptr; }
    // Writes every held-back change; with ReleaseLocks the deferred unlocks
    // happen now. The handle is inactive after, also when this raises.
    void Commit(bool ForceFlush, bool ReleaseLocks);
    // Drops the unwritten changes (buffers freed, headers read again) and
    // makes the deferred unlocks.
    void Rollback();

private:
    TDataTable* FTable = nullptr;
};

}  // namespace cairn
