// Outages found in a day of outcomes with outages planted in it: each found
// with its start, end, losses and slowest reply; dropped probes, gaps in the
// log and an outage still open at the end of the log.

#include "app/history/OutageFinder.h"

#include <gtest/gtest.h>

#include <map>

namespace harrowmark::app {
namespace {

// One probe a second, replies of 20 ms but where planted; Skip leaves
// seconds out of the log (the monitor was not running).
struct TPlanted {
    std::map<int, double> Replies;  // second -> round trip; -1 lost
    std::pair<int, int> Skip{-1, -1};
};

std::vector<THistoryPoint> Generate(const TPlanted& Plan, int Seconds)
{
    std::vector<THistoryPoint> Points;
    for (int S = 0; S < Seconds; ++S) {
        if (S >= Plan.Skip.first && S < Plan.Skip.second) continue;
        const auto Found = Plan.Replies.find(S);
        const double Ms = Found == Plan.Replies.end() ? 20 : Found->second;
        Points.push_back({S * 1000.0, {Ms >= 0, Ms >= 0 ? Ms : 0}});
    }
    return Points;
}

void ExpectOutages(const std::vector<TOutage>& Found, const std::vector<TOutage>& Expected)
{
    ASSERT_EQ(Found.size(), Expected.size());
    for (std::size_t I = 0; I < Expected.size(); ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(Found[I].Start, Expected[I].Start);
        EXPECT_EQ(Found[I].End, Expected[I].End);
        EXPECT_EQ(Found[I].Lost, Expected[I].Lost);
        EXPECT_EQ(Found[I].WorstRoundTripMs, Expected[I].WorstRoundTripMs);
    }
}

TEST(OutageFinder, FindsThePlantedOutages)
{
    TPlanted Plan;
    for (int S = 1000; S < 1005; ++S) Plan.Replies[S] = -1;  // five lost, back slowly
    Plan.Replies[1005] = 300;
    Plan.Replies[2000] = -1;                                      // a dropped probe
    for (int S : {3000, 3002, 3003, 3006}) Plan.Replies[S] = -1;  // replies between losses
    Plan.Replies[3001] = 80;
    Plan.Replies[3004] = 150;
    Plan.Replies[3007] = 90;
    Plan.Replies[3008] = 400;                                // after the host answered again: not the outage's
    for (int S = 5000; S < 5003; ++S) Plan.Replies[S] = -1;  // the monitor stopped during it
    Plan.Skip = {5003, 5600};
    for (int S = 86390; S < 86400; ++S) Plan.Replies[S] = -1;  // open at the end of the log

    TOutageFinder Finder;
    for (const THistoryPoint& P : Generate(Plan, 86400)) Finder.Add(P);

    const std::vector<TOutage> Expected = {
        {1000e3, 1005e3, 5, 300},
        {3000e3, 3007e3, 4, 150},
        {5000e3, 5002e3, 3, 0},
    };
    ExpectOutages(Finder.Outages(), Expected);
    const auto All = Finder.Finished();
    ASSERT_EQ(All.size(), 4u) << "the open one closed at the end of the log";
    EXPECT_EQ(All.back().Start, 86390e3);
    EXPECT_EQ(All.back().End, 86399e3);
    EXPECT_EQ(All.back().Lost, 10u);
    EXPECT_EQ(All.back().DurationMs(), 9000);
}

TEST(OutageFinder, TheRulesSetWhatCountsAsAnOutage)
{
    TPlanted Plan;
    for (int S : {10, 12, 14}) Plan.Replies[S] = -1;  // one reply between each
    Plan.Replies[30] = -1;
    const auto Points = Generate(Plan, 60);
    const struct {
        const char* Name;
        TOutageRules Rules;
        std::size_t Outages;
    } Cases[] = {
        {"single replies do not end it", {3, 2, 60000}, 1},
        {"one reply ends it", {1, 2, 60000}, 0},
        {"a dropped probe counts", {1, 1, 60000}, 4},
        {"a step at the log's own pace is no gap, however long", {3, 1, 500}, 2},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TOutageFinder Finder(C.Rules);
        for (const THistoryPoint& P : Points) Finder.Add(P);
        EXPECT_EQ(Finder.Finished().size(), C.Outages);
    }
}

// A log kept at a probe every ten minutes: two hours lost are one outage;
// a week not logged, and a change of pace to a probe a second, are told
// apart from it.
TEST(OutageFinder, ALogAtASlowPaceHasOutagesAndGapsOfItsOwn)
{
    std::vector<THistoryPoint> Points;
    double Stamp = 0;
    const auto Add = [&](double Step, bool Lost) {
        Stamp += Step;
        Points.push_back({Stamp, {!Lost, Lost ? 0.0 : 30.0}});
    };
    for (int I = 0; I < 100; ++I) Add(600e3, (I >= 40 && I < 52) || I >= 98);  // the outage, and losses before the week
    for (int I = 0; I < 3; ++I) Add(I ? 600e3 : 7 * 86400e3, true);            // and after it
    for (int I = 0; I < 20; ++I) Add(600e3, false);
    for (int I = 0; I < 100; ++I) Add(1e3, I < 5);  // the monitor at a probe a second from here
    TOutageFinder Finder;
    for (const THistoryPoint& P : Points) Finder.Add(P);
    const std::vector<TOutage> Expected = {{41 * 600e3, 53 * 600e3, 12, 30}, {Points[98].Stamp, Points[99].Stamp, 2, 0}, {Points[100].Stamp, Points[103].Stamp, 3, 30}, {Points[123].Stamp, Points[128].Stamp, 5, 30}};
    ExpectOutages(Finder.Outages(), Expected);
}

}  // namespace
}  // namespace harrowmark::app
