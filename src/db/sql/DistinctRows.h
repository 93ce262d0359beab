#pragma once
// The rows of a SELECT DISTINCT, each distinct row let through once, in
// bounded memory.
//
// Rows in no order: the keys of the rows let through are kept while they fit
// a budget of bytes, so a row seen before is known at once. Past the budget
// a row not among them is held back in a row sorter (ordered by all its
// values, spilling sorted runs to temporary files), and Finish hands the
// held rows over, each once and none that was let through before.
//
// Rows in an order where equal rows come together (a sort whose keys end
// with every value): only the keys of the current run of equal-comparing
// rows are kept.

#include "db/sql/RowSorter.h"

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace cairn {

class TDistinctRows {
public:
    // MemoryBudget: bytes for the keys, and as much for the held rows (the
    // two together what one sort holds).
    explicit TDistinctRows(bool Sorted, std::size_t MemoryBudget = 32u << 20);
    ~TDistinctRows();
    TDistinctRows(const TDistinctRows&) = delete;
    TDistinctRows& operator=(const TDistinctRows&) = delete;

    // Whether Values is to be delivered now; false for a row seen before and
    // for one held back.
    bool Take(const std::vector<TSqlValue>& Values);
    // Hands the held rows over until Deliver returns false.
    void Finish(const std::function<bool(const std::vector<TSqlValue>&)>& Deliver);
    bool Spilled() const { return FHeld != nullptr; }

private:
    bool NewInRun(const std::vector<TSqlValue>& Values);

    bool FSorted;
    std::size_t FBudget;
    std::size_t FSeenBytes = 0;
    std::unordered_set<std::string> FSeen;
    std::unique_ptr<TRowSorter> FHeld;
    std::vector<TSqlValue> FPrevious;
    std::unordered_set<std::string> FRun;
    std::string FKey;
};

}  // namespace cairn
