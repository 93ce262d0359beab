#pragma once
// The rows of an ORDER BY without a fitting index, sorted by their keys.
// With a row limit (LIMIT, TOP, plus OFFSET) at most twice that many rows
// are held: the sorter keeps only the best ones as it goes. Without a
// limit every row is held in memory until the end (a sort that spills to
// files is not built yet).

#include "db/sql/SqlValue.h"

#include <cstdint>
#include <vector>

namespace cairn {

struct TSortRow {
    std::vector<TSqlValue> Keys;
    std::vector<TSqlValue> Values;
};

class TRowSorter {
public:
    // Descending: one flag per key. Keep: the rows wanted, -1 all.
    TRowSorter(std::vector<bool> Descending, std::int64_t Keep);

    void Add(TSortRow Row);
    // The rows in order (at most Keep of them); the sorter is empty after.
    std::vector<TSortRow> Finish();

private:
    bool Before(const TSortRow& A, const TSortRow& B) const;
    void Trim();

    std::vector<bool> FDescending;
    std::int64_t FKeep;
    std::vector<TSortRow> FRows;
};

}  // namespace cairn
