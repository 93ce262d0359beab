// harrowmark-term --outages: its options, and the list it prints over a
// generated log with outages planted in it, for the whole log and a range;
// an empty range, a missing and a damaged table said so.

#include "app/history/HistoryTable.h"
#include "app/term/OutageReport.h"
#include "db/components/CairnSession.h"
#include "db/engine/file/FileTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace harrowmark::app {
namespace {

TEST(TermOptions, OutagesAndTheirRangeAreRead)
{
    const TTermOptions Options = ParseTermOptions({"--outages", "--from", "2026-12-14", "--to=2026-12-14T01:02:03", "h"});
    EXPECT_TRUE(Options.Outages);
    EXPECT_EQ(Options.From, testing::DayStart());
    EXPECT_EQ(Options.To, testing::DayStart() + 3723000);
    EXPECT_EQ(ParseTermOptions({"--outages", "--from", "2026-12-14 06:30", "h"}).From, testing::DayStart() + 23400000);

    const struct {
        std::vector<std::string> Args;
        const char* Error;
    } Bad[] = {
        {{"--from", "2026-12-14", "h"}, "--from and --to go with --outages"},
        {{"--outages", "--from", "2026-12-15", "--to", "2026-12-14", "h"}, "--from is after --to"},
        {{"--outages", "--from", "2026-02-30", "h"}, "--from must be a local time as yyyy-mm-dd[ hh:mm[:ss]], not 2026-02-30"},
        {{"--outages", "--to", "2026-12-14 25:00", "h"}, "--to must be a local time as yyyy-mm-dd[ hh:mm[:ss]], not 2026-12-14 25:00"},
        {{"--outages", "--to", "yesterday", "h"}, "--to must be a local time as yyyy-mm-dd[ hh:mm[:ss]], not yesterday"},
        {{"--outages=1", "h"}, "--outages takes no value"},
    };
    for (const auto& C : Bad) {
        try {
            ParseTermOptions(C.Args);
            ADD_FAILURE() << C.Error;
        } catch (const EUsageError& Error) {
            EXPECT_STREQ(Error.what(), C.Error);
        }
    }
}

// 10,000 probes a second apart but an hour's gap after the 8,000th; the
// generated dropped probes (every 50th) and three planted outages.
testing::THistoryRow PlantedRow(std::size_t I)
{
    testing::THistoryRow Row = testing::GeneratedRow(I);
    Row.Host = "a.example";
    if (I >= 8000) Row.Stamp += 3600000;
    const bool Lost = (I >= 1010 && I < 1020) || (I >= 5010 && I < 5013) || I == 7998;
    if (Lost) Row = {Row.Stamp, Row.Host, "TimeOut", 4000};
    if (I == 5013) Row.MsRoundTripTime = 350;
    return Row;
}

struct TReport {
    int Status;
    std::string Out, Err;
};

TReport Report(const std::string& Folder, std::vector<std::string> Args)
{
    Args.insert(Args.begin(), {"--outages", "--dir", Folder});
    Args.push_back("a.example");
    std::ostringstream Out, Err;
    const int Status = PrintOutages(ParseTermOptions(Args), Out, Err);
    return {Status, Out.str(), Err.str()};
}

TEST(OutageReport, ListsThePlantedOutagesOfTheRange)
{
    cairn::testing::TTempFolder Folder;
    testing::THistoryTable Table(Folder.Path());
    Table.Create(10000, PlantedRow);

    TReport Run = Report(Folder.Path(), {"--from", "2026-12-14", "--to", "2026-12-15"});
    EXPECT_EQ(Run.Status, 0) << Run.Err;
    EXPECT_EQ(Run.Out, "Outages of a.example from 2026-12-14 00:00:00 to 2026-12-15 00:00:00: 3\n"
                       "2026-12-14 00:16:50  2026-12-14 00:17:00  10.0 s  10 lost  worst 20 ms\n"
                       "2026-12-14 01:23:30  2026-12-14 01:23:33  3.0 s  3 lost  worst 350 ms\n"
                       "2026-12-14 02:13:18  2026-12-14 02:13:19  1.0 s  2 lost  worst -\n"
                       "Total: 14.0 s down, 15 probes lost in outages, 10000 outcomes read\n");

    Run = Report(Folder.Path(), {"--from", "2026-12-14 01:00", "--to", "2026-12-14 02:00"});
    EXPECT_EQ(Run.Out, "Outages of a.example from 2026-12-14 01:00:00 to 2026-12-14 02:00:00: 1\n"
                       "2026-12-14 01:23:30  2026-12-14 01:23:33  3.0 s  3 lost  worst 350 ms\n"
                       "Total: 3.0 s down, 3 probes lost in outages, 3601 outcomes read\n");

    Run = Report(Folder.Path(), {"--from", "2026-12-20"});
    EXPECT_EQ(Run.Status, 0);
    EXPECT_EQ(Run.Out.rfind("No rows of a.example from 2026-12-20 00:00:00 to ", 0), 0u) << Run.Out;
}

TEST(OutageReport, AMissingOrDamagedTableIsSaidSo)
{
    cairn::testing::TTempFolder Folder;
    TReport Run = Report(Folder.Path(), {});
    EXPECT_EQ(Run.Status, 2);
    EXPECT_EQ(Run.Err, "harrowmark-term: Cairn Engine Error # 11010 Table or backup file 'harrowmark' does not exist\n");
    {
        testing::THistoryTable Table(Folder.Path());
        Table.Create(10, PlantedRow);
    }
    cairn::DefaultSession().FreeUnusedTemporary(Folder.Path());
    std::vector<std::uint8_t> Data = cairn::testing::ReadWholeFile(Folder.File("harrowmark.dat"));
    for (std::size_t I = 0; I < 64; ++I) Data[I] ^= 0x5A;
    cairn::testing::WriteWholeFile(Folder.File("harrowmark.dat"), Data);
    Run = Report(Folder.Path(), {});
    EXPECT_EQ(Run.Status, 2);
    EXPECT_EQ(Run.Out, "");
    EXPECT_EQ(Run.Err.rfind("harrowmark-term: ", 0), 0u) << Run.Err;
    EXPECT_GT(Run.Err.size(), 20u) << Run.Err;
}

}  // namespace
}  // namespace harrowmark::app
