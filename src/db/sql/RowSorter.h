#pragma once
// The rows of an ORDER BY without a fitting index, sorted by their keys,
// stably (equal keys keep the order the rows came in).
//
// Memory stays bounded. With a row limit (LIMIT, TOP, plus OFFSET) at most
// twice that many rows are held: the sorter keeps only the best ones as it
// goes. Without one, rows are held up to a budget of bytes; each time it is
// reached they are sorted and written as a run to an unnamed temporary
// file, and the end merges the runs.

#include "db/sql/SqlValue.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace cairn {

struct TSortRow {
    std::vector<TSqlValue> Keys;
    std::vector<TSqlValue> Values;
};

class TRowSorter {
public:
    // Descending: one flag per key. Keep: the rows wanted, -1 all.
    // MemoryBudget: bytes of rows held before a run is written.
    TRowSorter(std::vector<bool> Descending, std::int64_t Keep, std::size_t MemoryBudget = 64u << 20);
    ~TRowSorter();
    TRowSorter(const TRowSorter&) = delete;
    TRowSorter& operator=(const TRowSorter&) = delete;

    void Add(TSortRow Row);
    // Hands the rows over in order (at most Keep of them) until Deliver
    // returns false. Raises std::system_error when a run cannot be written
    // or read back.
    void Finish(const std::function<bool(const TSortRow&)>& Deliver);
    std::size_t RunCount() const { return FRuns.size(); }

private:
    struct TRun;
    bool Before(const TSortRow& A, const TSortRow& B) const;
    void SortHeld();
    void Trim();
    void WriteRun();

    std::vector<bool> FDescending;
    std::int64_t FKeep;
    std::size_t FBudget;
    std::size_t FHeldBytes = 0;
    std::vector<TSortRow> FRows;
    std::vector<std::unique_ptr<TRun>> FRuns;
};

}  // namespace cairn
