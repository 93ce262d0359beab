// SELECT DISTINCT's filter: past its budget the rows it cannot tell apart at
// once are held in a spilling sort and still come out each exactly once.
#include "db/sql/DistinctRows.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace cairn::test {
namespace {

using TRow = std::vector<TSqlValue>;

// Row I: a number with many repeats, a text, and 0 or -0 (one value).
TRow Row(int I)
{
    const int n = (I * 7919) % 1500;
    return {TSqlValue::Integer(n % 300), TSqlValue::OfText("t" + std::to_string(n / 300)),
            TSqlValue::Float(n % 2 == 0 ? 0.0 : -0.0)};
}

std::string Text(const TRow& R) { return std::to_string(R[0].Int) + "/" + R[1].Text; }

TEST(DistinctRows, EveryDistinctRowOnceWithinAndPastTheBudget)
{
    for (const std::size_t budget : {std::size_t{64} << 20, std::size_t{2} << 10}) {
        TDistinctRows distinct(false, budget);
        std::vector<std::string> now, later;
        for (int i = 0; i < 6000; ++i)
            if (const TRow row = Row(i); distinct.Take(row)) now.push_back(Text(row));
        EXPECT_EQ(distinct.Spilled(), budget < 1u << 20);
        distinct.Finish([&](const TRow& R) {
            later.push_back(Text(R));
            return true;
        });
        std::multiset<std::string> all(now.begin(), now.end());
        all.insert(later.begin(), later.end());
        std::set<std::string> expected;
        for (int i = 0; i < 6000; ++i) expected.insert(Text(Row(i)));
        EXPECT_EQ(all, std::multiset<std::string>(expected.begin(), expected.end())) << budget;
        if (budget < 1u << 20) EXPECT_FALSE(later.empty());
        else EXPECT_TRUE(later.empty());
        // The rows let through at once come in their first-met order.
        std::vector<std::string> firstMet;
        std::set<std::string> met;
        for (int i = 0; i < 6000 && firstMet.size() < now.size(); ++i)
            if (met.insert(Text(Row(i))).second) firstMet.push_back(Text(Row(i)));
        EXPECT_EQ(now, firstMet);
    }
}

TEST(DistinctRows, SortedRowsNeedOnlyTheirRunAndAStopEndsTheHeldRows)
{
    // Sorted: equal rows side by side (0 and -0 are one value), with a budget
    // that unsorted rows would spend at once.
    TDistinctRows sorted(true, 1);
    int passed = 0;
    for (int n = 0; n < 50; ++n)
        for (int k = 0; k < 4; ++k)
            passed += sorted.Take({TSqlValue::Integer(n), TSqlValue::Float(k % 2 == 0 ? 0.0 : -0.0)}) ? 1 : 0;
    EXPECT_EQ(passed, 50);
    EXPECT_FALSE(sorted.Spilled());

    TDistinctRows held(false, 1);
    for (int i = 0; i < 500; ++i) held.Take({TSqlValue::Integer(i % 100)});
    EXPECT_TRUE(held.Spilled());
    int given = 0;
    held.Finish([&](const TRow&) { return ++given < 10; });
    EXPECT_EQ(given, 10);
}

}  // namespace
}  // namespace cairn::test
