// The application's three scripts (empty, create, alter) run against each
// state its log table can be found in.

#include "TableStatementSupport.h"

namespace cairn::test {
namespace {

using Strings = std::vector<std::string>;

const Strings SixColumns = {"Id", "Timestamp", "Host", "FromIpAddress", "MsRoundTripTime", "BytesReceived"};
const Strings EightColumns = {"Id", "Timestamp", "Host", "FromIpAddress", "MsRoundTripTime", "BytesReceived",
                              "Status", "ToIPAddress"};

struct TSituation {
    const char* Name;
    // Columns of the table before, none: no table.
    Strings Before;
    Strings FilesAfter;
};

class ApplicationScriptsTest : public TableStatementTest, public ::testing::WithParamInterface<TSituation> {};

std::string EightColumnScript()
{
    std::string script = CreateScript;
    return script.replace(script.find("  PRIMARY"), 0, "  \"Status\" VARCHAR(10),\r\n  \"ToIPAddress\" VARCHAR(15),\r\n");
}

TEST_P(ApplicationScriptsTest, LeaveAnEmptyEightColumnTable)
{
    const TSituation& situation = GetParam();
    if (!situation.Before.empty()) {
        Run(situation.Before.size() == 8 ? EightColumnScript() : std::string(CreateScript));
        Insert({"a", "b", "c"});
        ASSERT_EQ(Columns(), situation.Before);
    }
    const std::uint32_t rowsBefore = situation.Before.empty() ? 0 : 3;
    EXPECT_EQ(Run(EmptyScript), std::vector<std::uint32_t>{rowsBefore});
    EXPECT_EQ(Run(CreateScript), std::vector<std::uint32_t>{0});
    EXPECT_EQ(Run(AlterScript), std::vector<std::uint32_t>{0});

    EXPECT_EQ(Files(), situation.FilesAfter);
    EXPECT_EQ(Columns(), EightColumns);
    EXPECT_EQ(Rows("Host"), Strings{});
    EXPECT_EQ(Counters(), (std::array<std::int32_t, 2>{0, 0}));
    const auto [status, findings] = Check();
    EXPECT_EQ(status, 0) << findings;
    // The next row starts the counters again, with both new columns null.
    Insert({"next"});
    EXPECT_EQ(Rows("Id"), Strings{"1#1"});
    EXPECT_EQ(Rows("Status"), Strings{"<null>#1"});
    EXPECT_EQ(Check().first, 0);
}

const Strings WithBackups = {"harrowmark.dat", "harrowmark.dbk", "harrowmark.ibk", "harrowmark.idx"};
const Strings WithoutBackups = {"harrowmark.dat", "harrowmark.idx"};

INSTANTIATE_TEST_SUITE_P(Situations, ApplicationScriptsTest,
                         ::testing::Values(TSituation{"NoTable", {}, WithBackups},
                                           TSituation{"EightColumnsWithRows", EightColumns, WithoutBackups},
                                           TSituation{"SixColumnsWithRows", SixColumns, WithBackups}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A second run of the scripts leaves the backups of the first one alone:
// nothing is restructured.
TEST_F(TableStatementTest, ScriptsRunTwiceRestructureOnce)
{
    for (int run = 0; run < 2; ++run)
        for (const char* script : {EmptyScript, CreateScript, AlterScript}) Run(script);
    const auto backup = std::filesystem::last_write_time(FFolder.File("harrowmark.dbk"));
    Run(AlterScript);
    EXPECT_EQ(std::filesystem::last_write_time(FFolder.File("harrowmark.dbk")), backup);
    EXPECT_EQ(Columns(), EightColumns);
}

// An older table with rows keeps them through the restructure: identifiers,
// auto-increment values and counters stay, the new columns are null.
TEST_F(TableStatementTest, AlterKeepsRowsIdentifiersAndCounters)
{
    Run(CreateScript);
    Insert({"a", "b", "c", "d"});
    {
        auto cursor = Open();
        std::vector<std::uint8_t> row(cursor->RecordSize());
        cursor->SetToBegin();
        ASSERT_EQ(cursor->GetNextRecord(row), ReadOK);
        ASSERT_EQ(cursor->GetNextRecord(row), ReadOK);
        cursor->DeleteRecord(row);
    }
    Run(AlterScript);
    EXPECT_EQ(Rows("Host"), (Strings{"a#1", "c#3", "d#4"}));
    EXPECT_EQ(Rows("Id"), (Strings{"1#1", "3#3", "4#4"}));
    EXPECT_EQ(Rows("Status"), (Strings{"<null>#1", "<null>#3", "<null>#4"}));
    EXPECT_EQ(Counters(), (std::array<std::int32_t, 2>{4, 4}));
    Insert({"e"});
    EXPECT_EQ(Rows("Id").back(), "5#5");
    EXPECT_EQ(Check().first, 0);
    // The backup is the old table, whole.
    std::filesystem::copy_file(FFolder.File("harrowmark.dbk"), FFolder.File("old.dat"));
    std::filesystem::copy_file(FFolder.File("harrowmark.ibk"), FFolder.File("old.idx"));
    EXPECT_EQ(Columns("old"), SixColumns);
    EXPECT_EQ(Rows("Host", "old"), (Strings{"a#1", "c#3", "d#4"}));
}

}  // namespace
}  // namespace cairn::test
