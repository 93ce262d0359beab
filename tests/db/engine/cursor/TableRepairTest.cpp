// Repairing a table through a repairing cursor: the indexes and the free
// chain rebuilt from the records, and a repair that fails part way leaves a
// table the next repair still brings back.
#include "CursorFixture.h"

#include "db/engine/data/ByteCoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>

namespace cairn::testing {
namespace {

class RepairTest : public CursorTest {
protected:
    // Runs a repair on its own repairing cursor; true when nothing was found.
    bool Repair(std::vector<std::string>* Log = nullptr)
    {
        TDataCursor cursor(QuickFolder());
        cursor.SetTableName("log");
        cursor.SetExclusive(true);
        cursor.FRepairing = true;
        cursor.FLogCallback = [Log](const std::string& Message) {
            if (Log != nullptr)
                Log->push_back(Message);
        };
        cursor.OpenCursor();
        return cursor.RepairTable();
    }
};

class TableRepairTest : public RepairTest {
protected:
    // 120 rows "h0".."h119" with an index on the host, three deleted.
    void SetUp() override
    {
        TTableDefinition definition = LogDefinition();
        definition.SecondaryIndexes.push_back(HostIndex(false));
        CreateTable(definition);
        auto cursor = OpenCursor(QuickFolder());
        for (int i = 0; i < 120; ++i)
            Append(*cursor, "h" + std::to_string(i));
        std::vector<std::uint8_t> row(cursor->RecordSize());
        cursor->SetToBegin();
        while (cursor->GetNextRecord(row) == 0) {
            const std::string host = HostOf(*cursor, row);
            if (host == "h5" || host == "h50" || host == "h99")
                cursor->DeleteRecord(row);
        }
        FExpected = Scan(*cursor);
    }

    // Garbles the first index page and cuts the free chain at its head.
    void Damage()
    {
        auto index = ReadWholeFile(FFolder.File("log.idx"));
        std::fill_n(index.begin() + IndexFileHeaderSize, 64, std::uint8_t{0xA5});
        WriteWholeFile(FFolder.File("log.idx"), index);
        auto data = ReadWholeFile(FFolder.File("log.dat"));
        PutI32(&data[25], 0);
        WriteWholeFile(FFolder.File("log.dat"), data);
    }

    void ExpectSound()
    {
        auto cursor = OpenCursor(QuickFolder());
        std::vector<std::string> hosts = Scan(*cursor);
        std::vector<std::string> expected = FExpected;
        std::sort(hosts.begin(), hosts.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(hosts, expected);
        ExpectIndexesConsistent(*cursor);
        cursor->CloseCursor();
        EXPECT_TRUE(Repair()) << "a second repair still finds something";
    }

    std::vector<std::string> FExpected;
};

TEST_F(TableRepairTest, RebuildsDamagedTreesAndCutFreeChain)
{
    Damage();
    std::vector<std::string> log;
    EXPECT_FALSE(Repair(&log));
    EXPECT_NE(std::find(log.begin(), log.end(), "Free record chain not correct, error fixed"), log.end());
    ExpectSound();
    // The three freed slots are on the chain again: inserts reuse them.
    auto cursor = OpenCursor(QuickFolder());
    for (const char* host : {"x", "y", "z"})
        Append(*cursor, host);
    EXPECT_EQ(cursor->DataTable()->DataFile().IOBlocksUsed(), 120);
}

TEST_F(TableRepairTest, RepairFailingPartWayLeavesATableTheNextRepairMends)
{
    Damage();
    FFaults.ClearTransfers();
    EXPECT_FALSE(Repair());
    const std::size_t writes = FFaults.Writes();
    ASSERT_GT(writes, 2u);
    // The last writes belong to closing the cursor, which reports nothing.
    for (std::size_t passing : {std::size_t{0}, writes / 3, writes / 2}) {
        Damage();
        const auto index = ReadWholeFile(FFolder.File("log.idx"));
        const auto files = std::distance(std::filesystem::directory_iterator(FFolder.Path()), {});
        FFaults.FailWriteAfter(passing, ENOSPC);
        EXPECT_ANY_THROW(Repair()) << "failing after " << passing << " writes";
        FFaults.ClearFaults();
        // The trees were emptied and refilled in place: the copy taken first
        // is back, and gone from the folder.
        EXPECT_EQ(ReadWholeFile(FFolder.File("log.idx")), index) << "failing after " << passing << " writes";
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FFolder.Path()), {}), files);
        Repair();
        ExpectSound();
    }
}

TEST_F(TableRepairTest, RecordWrittenWithoutItsHeaderKeepsItsIdentifiersToItself)
{
    const std::string path = FFolder.File("log.dat");
    const std::vector<std::uint8_t> before = ReadWholeFile(path);
    std::size_t header = 0;
    {
        auto cursor = OpenCursor(QuickFolder());
        header = static_cast<std::size_t>(cursor->DataTable()->DataFile().HeaderSize());
        Append(*cursor, "late");
    }
    // The slot reached the file, the header did not: a writer killed
    // between the two writes. The slot was the head of the free chain.
    std::vector<std::uint8_t> after = ReadWholeFile(path);
    std::copy_n(before.begin(), header, after.begin());
    WriteWholeFile(path, after);
    const std::string findings = CheckFindings(FFolder.File("log"));
    EXPECT_NE(findings.find("Last record identifier not correct in table header (120, found 121)"),
              std::string::npos)
        << findings;
    EXPECT_NE(findings.find("Last auto-increment value not correct in table header (120, found 121)"),
              std::string::npos)
        << findings;
    std::vector<std::string> log;
    EXPECT_FALSE(Repair(&log));
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Last record identifier not correct in table header (120, found 121), error fixed"),
              log.end());
    // Before, the next insert drew the kept record's identifier again and
    // failed on the primary index, and every insert after it too.
    auto cursor = OpenCursor(QuickFolder());
    Append(*cursor, "next");
    cursor->CloseCursor();
    FExpected.push_back("late");
    FExpected.push_back("next");
    ExpectSound();
    ExpectCheckClean();
}

TEST_F(TableRepairTest, AMissingIndexFileIsBuiltByTheRepairAloneNotAlsoByTheOpen)
{
    std::remove(FFolder.File("log.idx").c_str());
    TDataCursor cursor(QuickFolder());
    cursor.SetTableName("log");
    cursor.SetExclusive(true);
    cursor.FRepairing = true;
    cursor.OpenCursor();
    EXPECT_EQ(cursor.DataTable()->IndexFile().GetRootPageNumber(0), 0u);
    cursor.RepairTable();
    EXPECT_EQ(cursor.DataTable()->IndexFile().IndexCount(), 0u) << "the secondary index went with the file";
    cursor.CloseCursor();
    ExpectSound();
}

TEST_F(TableRepairTest, RepairNeedsARepairingCursor)
{
    auto cursor = OpenCursor(QuickFolder());
    EXPECT_ANY_THROW(cursor->RepairTable());
}

// A rebuilt primary tree of several leaves, filled page by page, takes the
// cursor's reads, counts, deletes and appends as a tree grown by inserts.
TEST_F(RepairTest, AMissingIndexFileOfManyRowsGivesATreeTheCursorWorksOn)
{
    CreateTable(LogDefinition());
    {
        auto cursor = OpenCursor(QuickFolder());
        for (int i = 0; i < 1000; ++i)
            Append(*cursor, "r" + std::to_string(i));
    }
    std::remove(FFolder.File("log.idx").c_str());
    Repair();
    ExpectCheckClean();
    auto cursor = OpenCursor(QuickFolder());
    EXPECT_EQ(cursor->RecordCount(), 1000);
    std::vector<std::uint8_t> row(cursor->RecordSize());
    cursor->SetToEnd();
    ASSERT_EQ(cursor->GetPriorRecord(row), 0);
    EXPECT_EQ(HostOf(*cursor, row), "r999");
    EXPECT_EQ(cursor->RecordNumber(), 1000);
    cursor->SetToBegin();
    for (int i = 0; i < 500 && cursor->GetNextRecord(row) == 0; ++i)
        cursor->DeleteRecord(row);
    for (int i = 0; i < 300; ++i)
        Append(*cursor, "s" + std::to_string(i));
    EXPECT_EQ(cursor->RecordCount(), 800);
    ExpectIndexesConsistent(*cursor);
    const std::vector<std::string> hosts = Scan(*cursor);
    ASSERT_EQ(hosts.size(), 800u);
    EXPECT_EQ(hosts.back(), "s299");
    cursor->CloseCursor();
    ExpectCheckClean();
}

// Two records given the same host behind the engine's back: the later one
// is left out of the unique index, whether its key comes in order after
// the first one's or after a greater one.
TEST_F(RepairTest, DuplicateKeyInAUniqueIndexIsReportedAndLeftOut)
{
    struct TCase {
        std::vector<std::string> Hosts;
        std::int32_t Duplicate;
    };
    for (const TCase& c : {TCase{{"dup-one", "dup-two", "zz"}, 2}, TCase{{"dup-one", "zz", "dup-two"}, 3}}) {
        for (const char* file : {"log.dat", "log.idx"})
            std::remove(FFolder.File(file).c_str());
        TTableDefinition definition = LogDefinition();
        definition.SecondaryIndexes.push_back(HostIndex(true));
        CreateTable(definition);
        {
            auto cursor = OpenCursor(QuickFolder());
            for (const std::string& host : c.Hosts)
                Append(*cursor, host);
        }
        std::vector<std::uint8_t> data = ReadWholeFile(FFolder.File("log.dat"));
        const std::string two = "dup-two";
        const auto at = std::search(data.begin(), data.end(), two.begin(), two.end());
        ASSERT_NE(at, data.end());
        std::copy_n("dup-one", two.size(), at);
        WriteWholeFile(FFolder.File("log.dat"), data);

        std::vector<std::string> log;
        EXPECT_FALSE(Repair(&log));
        const std::string duplicate =
            "Duplicate key for record " + std::to_string(c.Duplicate) + " in index ByHost, error cannot be fixed";
        EXPECT_EQ(std::count(log.begin(), log.end(), duplicate), 1) << c.Duplicate;
        auto cursor = OpenCursor(QuickFolder());
        TIndexFile& index = cursor->DataTable()->IndexFile();
        for (std::size_t slot : {0u, 1u})
            EXPECT_TRUE(VerifyTree(index, slot, index.KeyFormat(static_cast<std::int32_t>(slot)), "x").Findings.empty());
        EXPECT_EQ(index.Tree(0).KeyCount(), 3u);
        std::vector<std::uint32_t> byHost;
        index.Tree(1).Scan([&byHost](const std::uint8_t*, std::uint32_t Number) {
            byHost.push_back(Number);
            return true;
        });
        EXPECT_EQ(byHost, (c.Duplicate == 2 ? std::vector<std::uint32_t>{1, 3} : std::vector<std::uint32_t>{1, 2}));
    }
}

}  // namespace
}  // namespace cairn::testing
