// Writer processes killed while they append, modify and delete rows, and the
// next process working on without any repair: the table opens, the
// integrity check is clean, every change whose Post or Delete returned is
// there, the one a kill cut off is either whole or absent, no Id is handed
// out twice, and a scan and EXPORT show the same rows.
//
// The sweep kills a writer just before each of its writes in turn (one
// process per write, on a copy of the same table, the first change splitting
// an index page), and does the same to the open that rebuilds a missing
// index file, to EMPTY TABLE, to ALTER TABLE and to a transaction. The random rounds kill one writer, or two at once, after a
// random delay: CAIRN_KILL_ROUNDS sets their number (default 20 each),
// CAIRN_KILL_SEED replays a run.
#include "ChangeRows.h"
#include "ComponentFixture.h"
#include "WriterProcess.h"

#include "db/components/CairnQuery.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <thread>

namespace cairn::testing {
namespace {

int Setting(const char* Name, int Default)
{
    const char* Value = std::getenv(Name);
    return Value != nullptr ? std::atoi(Value) : Default;
}

// What the test knows of the table: each row's value, every Id ever seen,
// the next sequence number of each writer.
struct TChangeModel {
    std::map<TRowKey, std::int32_t> Rows;
    std::map<std::int32_t, std::string> HostOfId;
    std::map<std::int32_t, std::int32_t> NextSequence;
};

std::vector<TChangeReport> ParseReports(const std::string& Output)
{
    std::vector<TChangeReport> Reports(Output.size() / (4 * sizeof(std::int32_t)));
    for (std::size_t I = 0; I < Reports.size(); ++I) {
        std::int32_t Fields[4];
        std::copy_n(Output.data() + I * sizeof Fields, sizeof Fields, reinterpret_cast<char*>(Fields));
        Reports[I] = {Fields[0], static_cast<TChangeKind>(Fields[1]), Fields[2], Fields[3]};
    }
    return Reports;
}

class KilledChange : public ComponentTest {
protected:
    std::string TablePath() const { return FFolder.File("harrowmark"); }

    std::unique_ptr<TWriterProcess> StartChanger(std::int32_t Writer, std::uint32_t Seed, std::int32_t Count,
                                                 std::int64_t KillAt)
    {
        return std::make_unique<TWriterProcess>(std::vector<std::string>{
            CAIRN_ROW_WRITER_PATH, "change", FFolder.Path(), std::to_string(Writer), std::to_string(Seed),
            std::to_string(FModel.NextSequence[Writer]), std::to_string(Count), std::to_string(KillAt)});
    }

    // Takes a writer's reports into the model; returns the change it had
    // started and not finished, if any.
    std::optional<TChangeReport> Absorb(std::int32_t Writer, const std::string& Output)
    {
        std::optional<TChangeReport> Open;
        for (const TChangeReport& Change : ParseReports(Output)) {
            if (Change.Kind == TChangeKind::Append)
                FModel.NextSequence[Writer] = std::max(FModel.NextSequence[Writer], Change.Sequence + 1);
            if (Change.Done == 0) {
                Open = Change;
                continue;
            }
            Open.reset();
            const TRowKey Key{Writer, Change.Sequence};
            if (Change.Kind == TChangeKind::Delete)
                FModel.Rows.erase(Key);
            else
                FModel.Rows[Key] = Change.Value;
        }
        return Open;
    }

    // The rows the export file holds, one host per line after the headers.
    std::vector<std::string> ExportedHosts()
    {
        const std::string File = FFolder.File("export.csv");
        TCairnQuery Query;
        Query.SetDatabaseName(FFolder.Path());
        Query.SetSQL({"EXPORT TABLE harrowmark TO \"" + File + "\" COLUMNS (Host)"});
        Query.ExecSQL();
        std::vector<std::string> Hosts;
        std::ifstream In(File);
        for (std::string Line; std::getline(In, Line);) {
            Line.erase(std::remove(Line.begin(), Line.end(), '\r'), Line.end());
            Line.erase(std::remove(Line.begin(), Line.end(), '"'), Line.end());
            if (!Line.empty())
                Hosts.push_back(Line);
        }
        return Hosts;
    }

    // Opens the table as the next process would, with no repair, and holds
    // it to the model; the changes cut off (one per writer at most) may be
    // whole or absent, and the model takes what is found. With CheckFirst
    // the integrity check is that next process.
    void ExpectSoundTable(const std::map<std::int32_t, TChangeReport>& CutOff, bool CheckFirst = false)
    {
        if (CheckFirst) {
            const TRun Check = RunTool(CAIRN_CHECK_PATH, TablePath());
            ASSERT_EQ(Check.Status, 0) << Check.Out;
        }
        TChangedRows Found;
        {
            auto Table = LogTable();
            ASSERT_EQ(ErrorText([&] { Table->Open(); }), "");
            Found = ScanChangedRows(*Table);
        }
        ASSERT_EQ(Found.Fault, "");
        const TRun Check = RunTool(CAIRN_CHECK_PATH, TablePath());
        ASSERT_EQ(Check.Status, 0) << Check.Out;
        for (const auto& [Id, Host] : Found.HostOfId) {
            const auto [Seen, New] = FModel.HostOfId.emplace(Id, Host);
            EXPECT_EQ(Seen->second, Host) << "Id " << Id << " handed out twice";
        }
        for (const auto& [Writer, Change] : CutOff) {
            const TRowKey Key{Writer, Change.Sequence};
            const auto Now = Found.Values.find(Key);
            const auto Before = FModel.Rows.find(Key);
            const bool Whole = Change.Kind == TChangeKind::Delete ? Now == Found.Values.end()
                                                                  : Now != Found.Values.end() && Now->second == Change.Value;
            const bool Absent = Change.Kind == TChangeKind::Append
                                    ? Now == Found.Values.end()
                                    : Now != Found.Values.end() && Before != FModel.Rows.end() && Now->second == Before->second;
            EXPECT_TRUE(Whole || Absent) << WriterHost({Writer, Change.Sequence}) << ": change "
                                         << static_cast<int>(Change.Kind) << " cut off is neither whole nor absent";
            if (Whole && Change.Kind == TChangeKind::Delete)
                FModel.Rows.erase(Key);
            else if (Whole)
                FModel.Rows[Key] = Change.Value;
        }
        EXPECT_TRUE(Found.Values == FModel.Rows) << Found.Values.size() << " rows found, " << FModel.Rows.size()
                                                 << " expected";
        std::vector<std::string> Scanned;
        for (const auto& [Key, Value] : Found.Values)
            Scanned.push_back(WriterHost({Key.first, Key.second}));
        std::vector<std::string> Exported = ExportedHosts();
        std::sort(Scanned.begin(), Scanned.end());
        std::sort(Exported.begin(), Exported.end());
        EXPECT_TRUE(Scanned == Exported) << Scanned.size() << " rows scanned, " << Exported.size() << " exported";
        FModel.Rows = Found.Values;
    }

    // Runs a writer to its end (no kill) and takes its changes in.
    void ChangeToTheEnd(std::int32_t Writer, std::uint32_t Seed, std::int32_t Count)
    {
        auto Process = StartChanger(Writer, Seed, Count, 0);
        const std::string Output = Process->ReadToEnd();
        const int Status = Process->Wait();
        ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "status " << Status;
        EXPECT_FALSE(Absorb(Writer, Output).has_value());
    }

    // Appends rows of writer 0 until the index file grows (a page split), in
    // a scratch table; returns how many rows that took.
    std::int32_t RowsToFirstSplit()
    {
        auto Table = LogTable();
        Table->Open();
        const std::string Index = FFolder.File("harrowmark.idx");
        const auto Size = std::filesystem::file_size(Index);
        std::int32_t Rows = 0;
        while (std::filesystem::file_size(Index) == Size && Rows < 100000)
            AppendChangedRow(*Table, {0, Rows++}, 1);
        return Rows;
    }

    // Makes `Into` hold the table files `From` holds, and nothing else.
    static void CopyTable(const std::string& From, const std::string& Into)
    {
        for (const auto& Entry : std::filesystem::directory_iterator(Into))
            if (Entry.path().filename() != "cairn.lck")
                std::filesystem::remove_all(Entry.path());
        for (const auto& Entry : std::filesystem::directory_iterator(From))
            if (Entry.path().filename() != "cairn.lck")
                std::filesystem::copy_file(Entry.path(), std::filesystem::path(Into) / Entry.path().filename());
    }

    // The folder's files other than the lock file and the table's own.
    std::vector<std::string> StrayFiles() const
    {
        std::vector<std::string> Stray;
        for (const auto& Entry : std::filesystem::directory_iterator(FFolder.Path())) {
            const std::filesystem::path Name = Entry.path().filename();
            if (Name != "cairn.lck" && Name != "export.csv" && Name.stem() != "harrowmark")
                Stray.push_back(Name.string());
        }
        return Stray;
    }

    // Kills `Start`'s process before its first write, then its second, and so
    // on from a copy of the folder as it is now, until one runs to its end;
    // `Verify` then sees the folder as each kill left it, and the model as it
    // was before. With `KillRecoveryToo`, a kill that left a journal or a
    // restructure marker is followed by a sweep of the next process, which
    // plays it back or finishes it: killed before each of its writes in turn,
    // each time `Verify` sees the folder as that second kill left it. Returns
    // the number of kills of `Start`'s process.
    std::int64_t SweepKills(const std::function<std::unique_ptr<TWriterProcess>(std::int64_t)>& Start,
                            const std::function<void(const std::string&)>& Verify, bool KillRecoveryToo = false)
    {
        TTempFolder Base;
        CopyTable(FFolder.Path(), Base.Path());
        const TChangeModel BaseModel = FModel;
        for (std::int64_t KillAt = 1;; ++KillAt) {
            SCOPED_TRACE("killed before write " + std::to_string(KillAt));
            if (KillAt >= 2000) {
                ADD_FAILURE() << "the process makes far fewer writes";
                return KillAt;
            }
            CopyTable(Base.Path(), FFolder.Path());
            FModel = BaseModel;
            auto Process = Start(KillAt);
            const std::string Output = Process->ReadToEnd();
            const int Status = Process->Wait();
            if (WIFEXITED(Status)) {
                EXPECT_EQ(WEXITSTATUS(Status), 0);
                return KillAt - 1;
            }
            if (KillRecoveryToo && LeftRecovery())
                SweepRecoveryKills(Output, Verify);
            else
                Verify(Output);
            if (HasFailure())
                return KillAt;
        }
    }

    bool LeftRecovery() const
    {
        return std::filesystem::exists(FFolder.File("harrowmark.jnl")) ||
               std::filesystem::exists(FFolder.File("harrowmark.swp"));
    }

    // The next process after a kill opens the table, which plays the journal
    // back or finishes the restructure, and is itself killed before each of
    // those writes in turn; the sweep ends once it runs to its end.
    void SweepRecoveryKills(const std::string& Output, const std::function<void(const std::string&)>& Verify)
    {
        TTempFolder Left;
        CopyTable(FFolder.Path(), Left.Path());
        const TChangeModel LeftModel = FModel;
        for (std::int64_t KillAt = 1; KillAt < 2000; ++KillAt) {
            SCOPED_TRACE("its recovery killed before write " + std::to_string(KillAt));
            CopyTable(Left.Path(), FFolder.Path());
            FModel = LeftModel;
            auto Process = StartStatement(KillAt, "SELECT COUNT(*) FROM harrowmark");
            Process->ReadToEnd();
            const int Status = Process->Wait();
            Verify(Output);
            if (!WIFEXITED(Status))
                ++FRecoveryKills;
            if (WIFEXITED(Status)) {
                EXPECT_EQ(WEXITSTATUS(Status), 0);
                return;
            }
            if (HasFailure())
                return;
        }
        ADD_FAILURE() << "the recovery makes far fewer writes";
    }

    std::unique_ptr<TWriterProcess> StartStatement(std::int64_t KillAt, const std::string& Statement)
    {
        return std::make_unique<TWriterProcess>(std::vector<std::string>{
            CAIRN_ROW_WRITER_PATH, "sql", FFolder.Path(), std::to_string(KillAt), Statement});
    }

    // The log table with rows of writer 0 changed a few times.
    void PrepareRows()
    {
        CreateTable(LogDefinition());
        ChangeToTheEnd(0, 7, 30);
        ExpectSoundTable({});
    }

    TChangeModel FModel;
    std::int64_t FRecoveryKills = 0;  // of the processes that played a journal back or finished a restructure
};

TEST_F(KilledChange, AKillBeforeAnyWriteOfAnyChangeNeedsNoRepair)
{
    CreateTable(LogDefinition());
    const std::int32_t Split = RowsToFirstSplit();
    std::filesystem::remove(FFolder.File("harrowmark.dat"));
    std::filesystem::remove(FFolder.File("harrowmark.idx"));
    std::filesystem::remove(FFolder.File("harrowmark.jnl"));
    CreateTable(LogDefinition());
    {
        // One row short of the split: the sweep's first append splits.
        auto Table = LogTable();
        Table->Open();
        for (std::int32_t Row = 0; Row + 1 < Split; ++Row)
            AppendChangedRow(*Table, {0, Row}, 1);
    }
    for (std::int32_t Row = 0; Row + 1 < Split; ++Row)
        FModel.Rows[{0, Row}] = 1;
    FModel.NextSequence[0] = Split - 1;
    ExpectSoundTable({});
    constexpr std::int32_t Changes = 12;
    constexpr std::uint32_t Seed = 29;
    const std::int64_t Kills = SweepKills([&](std::int64_t KillAt) { return StartChanger(0, Seed, Changes, KillAt); },
                                          [&](const std::string& Output) {
                                              std::map<std::int32_t, TChangeReport> CutOff;
                                              if (const std::optional<TChangeReport> Open = Absorb(0, Output))
                                                  CutOff[0] = *Open;
                                              ExpectSoundTable(CutOff);
                                              // The next process works on: its changes, and its
                                              // identifiers, are new.
                                              ChangeToTheEnd(0, Seed + 1, 4);
                                              ExpectSoundTable({});
                                          });
    std::cout << Kills << " kills, one before each write of " << Changes << " changes\n";
}

// The index file gone: the open that rebuilds it is killed at each write.
TEST_F(KilledChange, AKillBeforeAnyWriteOfTheMissingIndexRebuildNeedsNoRepair)
{
    PrepareRows();
    std::filesystem::remove(FFolder.File("harrowmark.idx"));
    const std::int64_t Kills = SweepKills([&](std::int64_t KillAt) { return StartChanger(0, 3, 1, KillAt); },
                                          [&](const std::string& Output) {
                                              std::map<std::int32_t, TChangeReport> CutOff;
                                              if (const std::optional<TChangeReport> Open = Absorb(0, Output))
                                                  CutOff[0] = *Open;
                                              ExpectSoundTable(CutOff);
                                              ChangeToTheEnd(0, 4, 3);
                                              ExpectSoundTable({});
                                          });
    std::cout << Kills << " kills of the missing index's rebuild\n";
}

TEST_F(KilledChange, AKillBeforeAnyWriteOfEmptyTableLeavesAllRowsOrNone)
{
    PrepareRows();
    const std::int64_t Kills =
        SweepKills([&](std::int64_t KillAt) { return StartStatement(KillAt, "EMPTY TABLE harrowmark"); },
                   [&](const std::string&) {
                       TChangedRows Found;
                       {
                           auto Table = LogTable();
                           ASSERT_EQ(ErrorText([&] { Table->Open(); }), "");
                           Found = ScanChangedRows(*Table);
                       }
                       if (Found.Values.empty()) {
                           // Emptied: the identifiers start again.
                           FModel.Rows.clear();
                           FModel.HostOfId.clear();
                       }
                       ExpectSoundTable({});
                       ChangeToTheEnd(0, 5, 3);
                       ExpectSoundTable({});
                   });
    std::cout << Kills << " kills of EMPTY TABLE\n";
}

// A restructure killed at each write, the swap of its files included: the
// next open finds the old table or the new one, and no temporary files.
TEST_F(KilledChange, AKillBeforeAnyWriteOfAlterLeavesTheOldTableOrTheNew)
{
    PrepareRows();
    int Old = 0;
    int New = 0;
    const std::int64_t Kills =
        SweepKills([&](std::int64_t KillAt) { return StartStatement(KillAt, "ALTER TABLE harrowmark ADD Extra INTEGER"); },
                   [&](const std::string&) {
                       ExpectSoundTable({});
                       auto Table = LogTable();
                       Table->Open();
                       (Table->FindField("Extra") != nullptr ? New : Old) += 1;
                       EXPECT_EQ(StrayFiles(), std::vector<std::string>{});
                       Table->Close();
                       ChangeToTheEnd(0, 6, 3);
                       ExpectSoundTable({});
                   },
                   true);
    EXPECT_GT(Old, 0);
    EXPECT_GT(New, 0);
    EXPECT_GT(FRecoveryKills, 0) << "no kill left a restructure to finish";
    std::cout << Kills << " kills of ALTER TABLE: " << Old << " left the old table, " << New << " the new; "
              << FRecoveryKills << " kills of the next process finishing it\n";
}

// A transaction of several statements killed at each write: nothing of it
// is written before its COMMIT, and the commit's writes are one journalled
// flush, so the next open finds every change of it or none.
TEST_F(KilledChange, AKillBeforeAnyWriteOfATransactionLeavesAllOfItOrNone)
{
    PrepareRows();
    const std::map<TRowKey, std::int32_t> Before = FModel.Rows;
    std::map<TRowKey, std::int32_t> After;
    for (const auto& [Key, Value] : Before) {
        const std::string Host = WriterHost({Key.first, Key.second});
        if (Host.rfind("w0-2", 0) != 0)
            After[Key] = Host.rfind("w0-1", 0) == 0 ? 77 : Value;
    }
    std::string Insert = "INSERT INTO harrowmark (Host, FromIpAddress, BytesReceived, MsRoundTripTime, Status) VALUES ";
    for (const std::int32_t Sequence : {900, 901}) {
        const TWriterRow Row{0, Sequence};
        Insert += (Sequence == 900 ? "('" : ", ('") + WriterHost(Row) + "', '" + WriterAddress(Row) + "', " +
                  std::to_string(WriterBytes(Row)) + ", " + std::to_string(Sequence % 10) + ", '" +
                  std::to_string(Sequence % 10) + "')";
        After[{0, Sequence}] = Sequence % 10;
    }
    ASSERT_NE(After.size(), Before.size());
    const std::string Script = "START TRANSACTION; " + Insert +
                               "; UPDATE harrowmark SET MsRoundTripTime = 77, Status = '77' WHERE Host LIKE 'w0-1%'"
                               "; DELETE FROM harrowmark WHERE Host LIKE 'w0-2%'; COMMIT";
    int None = 0;
    int All = 0;
    const std::int64_t Kills = SweepKills([&](std::int64_t KillAt) { return StartStatement(KillAt, Script); },
                                          [&](const std::string&) {
                                              TChangedRows Found;
                                              {
                                                  auto Table = LogTable();
                                                  ASSERT_EQ(ErrorText([&] { Table->Open(); }), "");
                                                  Found = ScanChangedRows(*Table);
                                              }
                                              ASSERT_EQ(Found.Fault, "");
                                              EXPECT_TRUE(Found.Values == Before || Found.Values == After)
                                                  << Found.Values.size() << " rows, neither all of the "
                                                  << "transaction nor none";
                                              (Found.Values == After ? All : None) += 1;
                                              EXPECT_EQ(StrayFiles(), std::vector<std::string>{});
                                              FModel.Rows = Found.Values;
                                              ExpectSoundTable({});
                                              ChangeToTheEnd(0, 9, 3);
                                              ExpectSoundTable({});
                                          },
                                          true);
    // The run that was not killed committed it all.
    TChangedRows Last;
    {
        auto Table = LogTable();
        Table->Open();
        Last = ScanChangedRows(*Table);
    }
    EXPECT_TRUE(Last.Values == After);
    EXPECT_GT(None, 0);
    EXPECT_GT(FRecoveryKills, 0) << "no kill left a journal to play back";
    std::cout << Kills << " kills of a transaction: " << None << " left none of it, " << All << " all of it; "
              << FRecoveryKills << " kills of the next process playing it back\n";
}

// Random kills of one or two writers at once, round after round on one table.
class KilledChangeAtRandom : public KilledChange, public ::testing::WithParamInterface<int> {
protected:
    void Run()
    {
        CreateTable(LogDefinition());
        const int Writers = GetParam();
        const int Rounds = Setting("CAIRN_KILL_ROUNDS", 20);
        const auto Seed = static_cast<std::uint32_t>(Setting("CAIRN_KILL_SEED", static_cast<int>(std::random_device{}())));
        std::mt19937 Random(Seed);
        std::uniform_int_distribution<int> Delay(0, 30);
        // Open from the start: after some kills it is the first to read.
        auto Reader = LogTable();
        Reader->Open();
        int Kills = 0;
        int CutOff = 0;
        for (int Round = 0; Round < Rounds && !HasFailure(); ++Round) {
            SCOPED_TRACE("round " + std::to_string(Round) + ", seed " + std::to_string(Seed));
            std::vector<std::unique_ptr<TWriterProcess>> Processes;
            for (int Writer = 0; Writer < Writers; ++Writer)
                Processes.push_back(StartChanger(Writer, static_cast<std::uint32_t>(Random()), 0, 0));
            // Each writer gets going before the kills come.
            std::vector<std::string> Outputs(static_cast<std::size_t>(Writers));
            for (int Writer = 0; Writer < Writers; ++Writer) {
                const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                std::string& Output = Outputs[static_cast<std::size_t>(Writer)];
                while (Output.size() < 2 * sizeof(TChangeReport) && std::chrono::steady_clock::now() < GiveUp)
                    if (!Processes[static_cast<std::size_t>(Writer)]->ReadSome(Output, 100))
                        break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(Delay(Random)));
            std::map<std::int32_t, TChangeReport> Open;
            for (int Writer = 0; Writer < Writers; ++Writer) {
                TWriterProcess& Process = *Processes[static_cast<std::size_t>(Writer)];
                Process.Kill();
                std::string& Output = Outputs[static_cast<std::size_t>(Writer)];
                Output += Process.ReadToEnd();
                const int Status = Process.Wait();
                EXPECT_TRUE(WIFSIGNALED(Status)) << "writer " << Writer << " ended by itself, status " << Status;
                ++Kills;
                if (const std::optional<TChangeReport> Change = Absorb(Writer, Output)) {
                    Open[Writer] = *Change;
                    ++CutOff;
                }
            }
            // The next process to look is by turns one that opens the
            // table, the integrity check, and a reader that had the table
            // open all along: each plays the journal back itself.
            TChangedRows Read;
            if (Round % 3 == 2) {
                Read = ScanChangedRows(*Reader);
                ASSERT_EQ(Read.Fault, "");
            }
            ExpectSoundTable(Open, Round % 3 == 1);
            // What the reader saw is what every later process sees.
            if (Round % 3 == 2) {
                EXPECT_TRUE(Read.Values == FModel.Rows) << Read.Values.size() << " rows read, " << FModel.Rows.size()
                                                        << " there";
            }
        }
        std::cout << Kills << " kills of " << Writers << " writer(s) at once, " << CutOff
                  << " changes cut off, no repair, " << FModel.Rows.size() << " rows, " << FModel.HostOfId.size()
                  << " Ids seen, seed " << Seed << "\n";
    }
};

TEST_P(KilledChangeAtRandom, NeedsNoRepairAndHandsOutNoIdTwice)
{
    Run();
}

INSTANTIATE_TEST_SUITE_P(Writers, KilledChangeAtRandom, ::testing::Values(1, 2),
                         [](const auto& Info) { return Info.param == 1 ? "One" : "Two"; });

}  // namespace
}  // namespace cairn::testing
