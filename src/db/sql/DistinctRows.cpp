#include "db/sql/DistinctRows.h"

namespace cairn {

namespace {

// What a set entry costs beside its key's bytes (node, hash, bucket).
constexpr std::size_t EntryOverhead = 64;

bool SameRow(const std::vector<TSqlValue>& A, const std::vector<TSqlValue>& B)
{
    if (A.size() != B.size()) return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (CompareOrdered(A[i], B[i]) != 0) return false;
    return true;
}

}  // namespace

TDistinctRows::TDistinctRows(bool Sorted, std::size_t MemoryBudget) : FSorted(Sorted), FBudget(MemoryBudget) {}

TDistinctRows::~TDistinctRows() = default;

// Rows whose values compare equal but whose keys differ (0 and -0) may
// interleave with true duplicates, so a run keeps every key it met.
bool TDistinctRows::NewInRun(const std::vector<TSqlValue>& Values)
{
    if (!SameRow(FPrevious, Values)) {
        FRun.clear();
        FPrevious = Values;
    }
    return FRun.insert(FKey).second;
}

bool TDistinctRows::Take(const std::vector<TSqlValue>& Values)
{
    FKey.clear();
    for (const TSqlValue& value : Values) AppendValueKey(value, FKey);
    if (FSorted) return NewInRun(Values);
    if (FSeen.contains(FKey)) return false;
    if (FSeenBytes < FBudget) {
        FSeenBytes += FKey.size() + EntryOverhead;
        FSeen.insert(FKey);
        return true;
    }
    if (!FHeld) FHeld = std::make_unique<TRowSorter>(std::vector<bool>(Values.size(), false), -1, FBudget);
    FHeld->Add({Values, {}});
    return false;
}

void TDistinctRows::Finish(const std::function<bool(const std::vector<TSqlValue>&)>& Deliver)
{
    if (!FHeld) return;
    FPrevious.clear();
    FRun.clear();
    FHeld->Finish([&](const TSortRow& Row) {
        FKey.clear();
        for (const TSqlValue& value : Row.Keys) AppendValueKey(value, FKey);
        if (!NewInRun(Row.Keys) || FSeen.contains(FKey)) return true;
        return Deliver(Row.Keys);
    });
    FHeld.reset();
}

}  // namespace cairn
