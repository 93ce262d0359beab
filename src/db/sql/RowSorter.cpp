#include "db/sql/RowSorter.h"

#include <algorithm>

namespace cairn {

TRowSorter::TRowSorter(std::vector<bool> Descending, std::int64_t Keep)
    : FDescending(std::move(Descending)), FKeep(Keep)
{
}

bool TRowSorter::Before(const TSortRow& A, const TSortRow& B) const
{
    for (std::size_t i = 0; i < FDescending.size(); ++i) {
        const int c = CompareValues(A.Keys[i], B.Keys[i]).value_or(0);
        if (c != 0) return FDescending[i] ? c > 0 : c < 0;
    }
    return false;
}

void TRowSorter::Add(TSortRow Row)
{
    FRows.push_back(std::move(Row));
    if (FKeep >= 0 && FRows.size() >= 2 * static_cast<std::size_t>(FKeep) + 16) Trim();
}

// Keeps the best FKeep rows in their arrival order among equals.
void TRowSorter::Trim()
{
    std::stable_sort(FRows.begin(), FRows.end(), [this](const TSortRow& A, const TSortRow& B) { return Before(A, B); });
    FRows.resize(static_cast<std::size_t>(FKeep));
}

std::vector<TSortRow> TRowSorter::Finish()
{
    std::stable_sort(FRows.begin(), FRows.end(), [this](const TSortRow& A, const TSortRow& B) { return Before(A, B); });
    if (FKeep >= 0 && FRows.size() > static_cast<std::size_t>(FKeep)) FRows.resize(static_cast<std::size_t>(FKeep));
    return std::move(FRows);
}

}  // namespace cairn
