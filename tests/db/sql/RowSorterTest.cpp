// The ORDER BY sorter: runs spilled to files and merged give the same order
// as a stable sort in memory, and a limit keeps the right rows.
#include "db/sql/RowSorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace cairn::test {
namespace {

// Input row for the sorter tests. Arrival records the position at which the row was added, so a
// sorted result can be written down as a plain list of arrivals and compared with what
// std::stable_sort gives for the same rows.
struct TPlain {
    std::int64_t Key;
    std::string Text;
    int Arrival;
};

std::vector<TPlain> Plain(int Count)
{
    std::vector<TPlain> rows;
    // Just 97 distinct keys for 3000 rows, so about 31 rows share each one: rows 1 and 98 both get
    // 62.
    for (int i = 0; i < Count; ++i) rows.push_back({(i * 7919) % 97, "row " + std::to_string(i), i});
    return rows;
}

std::vector<int> Sorted(std::int64_t Keep, std::size_t Budget, std::size_t* Runs = nullptr)
{
    TRowSorter sorter({true, false}, Keep, Budget);
    // The second key is cut to five characters, "row " and the first digit, so rows 100 and 197
    // tie on both keys and must come out in arrival order.
    for (const TPlain& row : Plain(3000))
        sorter.Add({{TSqlValue::Integer(row.Key), TSqlValue::OfText(row.Text.substr(0, 5))},
                    {TSqlValue::Integer(row.Arrival), TSqlValue::OfText(row.Text)}});
    if (Runs != nullptr) *Runs = sorter.RunCount();
    std::vector<int> order;
    sorter.Finish([&](const TSortRow& Row) {
        order.push_back(static_cast<int>(Row.Values[0].Int));
        EXPECT_EQ(Row.Values[1].Text, "row " + std::to_string(Row.Values[0].Int));
        return true;
    });
    return order;
}

TEST(RowSorter, SpilledRunsMergeToTheStableOrder)
{
    std::vector<TPlain> expected = Plain(3000);
    std::stable_sort(expected.begin(), expected.end(), [](const TPlain& A, const TPlain& B) {
        // Mirrors the {true, false} given to the sorter: first key descending, second ascending.
        if (A.Key != B.Key) return A.Key > B.Key;
        return A.Text.substr(0, 5) < B.Text.substr(0, 5);
    });
    std::vector<int> arrival;
    for (const TPlain& row : expected) arrival.push_back(row.Arrival);
    std::size_t runs = 0;
    EXPECT_EQ(Sorted(-1, 16 << 10, &runs), arrival);
    EXPECT_GT(runs, 5u);
    EXPECT_EQ(Sorted(-1, 64 << 20, &runs), arrival);
    EXPECT_EQ(runs, 0u);
    EXPECT_EQ(Sorted(25, 16 << 10), std::vector<int>(arrival.begin(), arrival.begin() + 25));
}

// Without keys the sorter is a spool: every row back in arrival order.
TEST(RowSorter, WithoutKeysRowsComeBackInArrivalOrderAcrossRuns)
{
    TRowSorter spool({}, -1, 4 << 10);
    for (int i = 0; i < 2000; ++i) spool.Add({{}, {TSqlValue::Integer(i), TSqlValue::OfText(std::string(i % 7, 'x'))}});
    EXPECT_GT(spool.RunCount(), 5u);
    int next = 0;
    spool.Finish([&](const TSortRow& Row) {
        EXPECT_EQ(Row.Values[0].Int, next);
        EXPECT_EQ(Row.Values[1].Text, std::string(next % 7, 'x'));
        ++next;
        return true;
    });
    // Catches rows missing at the end, which the checks inside the callback cannot notice.
    EXPECT_EQ(next, 2000);
}

}  // namespace
}  // namespace cairn::test
