// A writer process killed at a random instant, over and over on one table:
// after each kill the table opens, the integrity check finds it sound with no
// repair, and every row whose Post returned is there exactly once. CAIRN_KILL_ROUNDS sets the number of kills
// (100 by default), CAIRN_KILL_SEED replays a run.
#include "ComponentFixture.h"
#include "WriterProcess.h"
#include "WriterRows.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <thread>

namespace cairn::testing {
namespace {

int Setting(const char* Name, int Default)
{
    const char* Value = std::getenv(Name);
    return Value != nullptr ? std::atoi(Value) : Default;
}

class KilledWriter : public ComponentTest {
protected:
    std::string TablePath() const { return FFolder.File("harrowmark"); }

    // Starts writer Writer, lets it post at least one row, kills it after
    // DelayMs more, and returns how many Posts it reported.
    std::int32_t KillWriterSomewhere(std::int32_t Writer, int DelayMs)
    {
        TWriterProcess Process({CAIRN_ROW_WRITER_PATH, "write", FFolder.Path(), std::to_string(Writer), "0"});
        EXPECT_TRUE(Process.Started());
        std::string Reports;
        const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Reports.size() < sizeof(std::int32_t) && std::chrono::steady_clock::now() < GiveUp)
            if (!Process.ReadSome(Reports, 100))
                break;
        std::this_thread::sleep_for(std::chrono::milliseconds(DelayMs));
        Process.Kill();
        Reports += Process.ReadToEnd();
        const int Status = Process.Wait();
        EXPECT_TRUE(WIFSIGNALED(Status)) << "writer " << Writer << " ended by itself, status " << Status;
        const std::vector<std::int32_t> Sequences = ReportedSequences(Reports);
        for (std::size_t I = 0; I < Sequences.size(); ++I)
            EXPECT_EQ(Sequences[I], static_cast<std::int32_t>(I)) << "writer " << Writer;
        return static_cast<std::int32_t>(Sequences.size());
    }

    // Whether the check found anything (it must not, the opening process
    // having played back what the kill cut off).
    bool CheckFindsDamage()
    {
        const TRun Check = RunTool(CAIRN_CHECK_PATH, TablePath());
        EXPECT_EQ(Check.Status, 0) << Check.Out;
        return Check.Status != 0;
    }
};

TEST_F(KilledWriter, LosesNoPostedRowAndLeavesATableThatNeedsNoRepair)
{
    CreateTable(LogDefinition());
    const int Rounds = Setting("CAIRN_KILL_ROUNDS", 100);
    const auto Seed = static_cast<std::uint32_t>(Setting("CAIRN_KILL_SEED", static_cast<int>(std::random_device{}())));
    std::mt19937 Random(Seed);
    std::uniform_int_distribution<int> Delay(0, 20);
    std::vector<std::int32_t> Reported;
    int Repairs = 0;
    int Unreported = 0;
    for (int Round = 0; Round < Rounds && !HasFailure(); ++Round) {
        SCOPED_TRACE("round " + std::to_string(Round) + ", seed " + std::to_string(Seed));
        Reported.push_back(KillWriterSomewhere(Round, Delay(Random)));
        {
            auto Table = LogTable();
            ASSERT_EQ(ErrorText([&] { Table->Open(); }), "");
        }
        Repairs += CheckFindsDamage() ? 1 : 0;
        auto Table = LogTable();
        Table->Open();
        const TWriterScan Scan = ScanWriterRows(*Table, Round + 1);
        ASSERT_EQ(Scan.Fault, "");
        // A kill between a Post's return and its report leaves one row more.
        for (int Writer = 0; Writer <= Round; ++Writer) {
            const std::int32_t Found = Scan.RowsOf[static_cast<std::size_t>(Writer)];
            const std::int32_t Posted = Reported[static_cast<std::size_t>(Writer)];
            EXPECT_TRUE(Found == Posted || Found == Posted + 1)
                << "writer " << Writer << ": " << Posted << " posted, " << Found << " found";
        }
        Unreported += Scan.RowsOf[static_cast<std::size_t>(Round)] - Reported.back();
    }
    std::int64_t Rows = 0;
    for (const std::int32_t Posted : Reported)
        Rows += Posted;
    std::cout << Reported.size() << " kills, " << Rows << " rows posted, " << Repairs << " needing a repair, " << Unreported
              << " rows in place without their report, seed " << Seed << "\n";
}

}  // namespace
}  // namespace cairn::testing
