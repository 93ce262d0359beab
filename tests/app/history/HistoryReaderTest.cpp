// Reading the log table back for the history page: the host's rows in the
// range only, in slices, replies and losses told apart by their status, and
// a table it cannot read refused with the engine's or its own error.

#include "HistoryTable.h"
#include "app/history/HistoryReader.h"
#include "db/engine/core/CairnEngineError.h"
#include "db/engine/file/FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace harrowmark::app {
namespace {

using testing::DayStart;
using testing::GeneratedRow;
using testing::THistoryRow;
using testing::THistoryTable;

// What GeneratedRow's rows hold, worked out by hand from its pattern rather
// than by calling it: the second after DayStart(), whether a reply came and
// the round trip (20 + 7 * I mod 10 ms; a timeout keeps its 4000 ms).
struct TExpectedPoint {
    int Second;
    bool Received;
    std::int32_t RoundTripMs;
};

// Rows 0 to 12 but 3 and 10, which are b.example's.
constexpr TExpectedPoint FirstPoints[] = {
    {0, true, 20},
    {1, true, 27},
    {2, true, 24},
    {4, true, 28},
    {5, true, 25},
    {6, true, 22},
    {7, true, 29},
    {8, true, 26},
    {9, true, 23},
    {11, true, 27},
    {12, true, 24},
};

// Rows 47 to 50: row 49 timed out.
constexpr TExpectedPoint PointsAroundATimeout[] = {
    {47, true, 29},
    {48, true, 26},
    {49, false, 4000},
    {50, true, 20},
};

void ExpectPointsStartWith(const std::vector<THistoryPoint>& Points, std::span<const TExpectedPoint> Expected)
{
    ASSERT_GE(Points.size(), Expected.size());
    for (std::size_t I = 0; I < Expected.size(); ++I) {
        SCOPED_TRACE("second " + std::to_string(Expected[I].Second));
        EXPECT_DOUBLE_EQ(Points[I].Stamp, DayStart() + Expected[I].Second * 1000.0);
        EXPECT_EQ(Points[I].Outcome.Received, Expected[I].Received);
        EXPECT_EQ(Points[I].Outcome.RoundTripMs, Expected[I].RoundTripMs);
    }
}

// Counts calls to ReadSlice, not calls that returned true: the count starts at 1 because the last
// call, which returns false, has read a slice too. For 1000 rows in slices of 300, three calls
// return true and the fourth false, which gives 4.
std::vector<THistoryPoint> ReadAll(THistoryReader& Reader, std::size_t Slice, int& Slices)
{
    std::vector<THistoryPoint> Points;
    Slices = 1;
    while (Reader.ReadSlice(Slice, Points)) ++Slices;
    return Points;
}

TEST(HistoryReader, ReadsTheHostsRowsInTheRangeSliceBySlice)
{
    cairn::testing::TTempFolder Folder;
    THistoryTable Table(Folder.Path());
    Table.Create(1000, GeneratedRow);

    const struct {
        const char* Name;
        THistoryQuery Query;
        std::size_t Expected;  // by counting GeneratedRow's pattern
    } Cases[] = {
        {"whole table, one host", {"a.example", 0, 1e18}, 1000 - 143},
        {"other host", {"b.example", 0, 1e18}, 143},
        {"both ends belong to the range", {"a.example", DayStart() + 11000, DayStart() + 19000}, 8},
        {"empty range", {"a.example", DayStart() + 5500, DayStart() + 5900}, 0},
        {"unknown host", {"c.example", 0, 1e18}, 0},
        {"host longer than the column is cut as when it was logged",
         {"a.example" + std::string(40, 'x'), 0, 1e18},
         0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        THistoryReader Reader(Folder.Path(), "harrowmark", C.Query);
        int Slices = 0;
        const auto Points = ReadAll(Reader, 300, Slices);
        EXPECT_EQ(Points.size(), C.Expected);
        EXPECT_EQ(Slices, 4) << "1000 rows in slices of 300";
        EXPECT_EQ(Reader.RowsRead(), 1000u);
        for (std::size_t I = 1; I < Points.size(); ++I) EXPECT_LT(Points[I - 1].Stamp, Points[I].Stamp);
    }

    THistoryReader Reader(Folder.Path(), "harrowmark", {"a.example", DayStart(), DayStart() + 99000});
    int Slices = 0;
    const auto Points = ReadAll(Reader, 1000, Slices);
    EXPECT_EQ(Points.size(), 100u - 14) << "rows 0 to 99 but b.example's";
    ExpectPointsStartWith(Points, FirstPoints);
    EXPECT_EQ(std::count_if(Points.begin(), Points.end(), [](const auto& P) { return !P.Outcome.Received; }), 2)
        << "rows 49 and 99 timed out";

    THistoryReader AroundATimeout(Folder.Path(), "harrowmark", {"a.example", DayStart() + 47000, DayStart() + 50000});
    const auto Around = ReadAll(AroundATimeout, 1000, Slices);
    EXPECT_EQ(Around.size(), std::size(PointsAroundATimeout));
    ExpectPointsStartWith(Around, PointsAroundATimeout);
}

TEST(HistoryReader, EachProbesReplyIsAReplyAndEveryOtherOutcomeIsNot)
{
    cairn::testing::TTempFolder Folder;
    THistoryTable Table(Folder.Path());
    const char* Statuses[] = {"TcpOpen", "UdpReply", "Http200", "Http399", "TcpRefused", "TcpTimeOut", "TcpUnreach",
                              "UdpRefused", "UdpBadRepl", "Http400", "Http503", "HttpTimeOu", "HttpBadCer", "Http20",
                              "Http2000", "Http099", "Httpabc"};
    constexpr std::size_t Replies = 4;
    const std::size_t Count = std::size(Statuses);
    Table.Create(Count, [&Statuses](std::size_t I) {
        THistoryRow Row = GeneratedRow(I);
        Row.Host = "a.example";
        Row.Status = Statuses[I];
        return Row;
    });
    THistoryReader Reader(Folder.Path(), "harrowmark", {"a.example", 0, 1e18});
    int Slices = 0;
    const auto Points = ReadAll(Reader, 10, Slices);
    ASSERT_EQ(Points.size(), Count);
    for (std::size_t I = 0; I < Count; ++I) EXPECT_EQ(Points[I].Outcome.Received, I < Replies) << Statuses[I];
}

// The columns' places and widths are the table's own: without Id and
// FromIpAddress every later column moves, and a host column of 60 keeps a
// host of 45 characters whole.
TEST(HistoryReader, ReadsTheColumnsWhereTheTableDefinesThem)
{
    cairn::testing::TTempFolder Folder;
    THistoryTable Table(Folder.Path());
    const std::string LongHost = "a-host-name-of-forty-five-characters.example";
    Table.Create(
        100,
        [&](std::size_t I) {
            THistoryRow Row = GeneratedRow(I);
            if (Row.Host == "a.example") Row.Host = LongHost;
            return Row;
        },
        {"Id", "FromIpAddress"}, 60);
    THistoryReader Reader(Folder.Path(), "harrowmark", {LongHost, 0, 1e18});
    int Slices = 0;
    const auto Points = ReadAll(Reader, 1000, Slices);
    ASSERT_EQ(Points.size(), 100u - 14) << "all rows but b.example's";
    ExpectPointsStartWith(Points, FirstPoints);
    ExpectPointsStartWith({Points.begin() + 47 - 7, Points.end()}, PointsAroundATimeout);
}

TEST(HistoryReader, ATableItCannotReadIsRefused)
{
    cairn::testing::TTempFolder Folder;
    THistoryTable Table(Folder.Path());
    EXPECT_THROW(THistoryReader(Folder.Path(), "harrowmark", {}), cairn::ECairnEngineError) << "no table yet";

    Table.Create(3, GeneratedRow, {"Status", "ToIPAddress"});
    try {
        THistoryReader Reader(Folder.Path(), "harrowmark", {});
        ADD_FAILURE() << "a table made before Status existed was read";
    } catch (const EHistoryError& Error) {
        EXPECT_STREQ(Error.what(), "The log table has no column Status");
    }
}

}  // namespace
}  // namespace harrowmark::app
