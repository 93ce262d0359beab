// What a restructure that goes wrong leaves behind: a write or flush that
// fails at any point of the rebuild keeps the old table as it was, and a name
// planted where the temporary table would go is never followed. Also a
// change of character subtype, which changes how values are stored and so
// rebuilds the table.

#include "TableStatementSupport.h"

#include "db/engine/file/FileRegistry.h"
#include "platform/Process.h"
#include "platform/files/FaultInjectingFileSystem.h"

#include <cerrno>
#include <fstream>

namespace cairn::test {
namespace {

using Strings = std::vector<std::string>;
using harrowmark::platform::TFaultInjectingFileSystem;

class RestructureSafetyTest : public TableStatementTest {
protected:
    void SetUp() override
    {
        FEngine.Initialize();
        FEngine.Service<TFileRegistry>().SetFileSystem(FFaults);
        FSession = &FEngine.StartDataSession<TDataSession>(FEngine);
        FDirectory = &FSession->OpenDataDirectory("db", FFolder.Path(), false);
        Run("CREATE TABLE t (Id AUTOINC, Host VARCHAR(20), Rtt INTEGER)");
        Insert({"a", "bb", "12"}, "t");
    }

    void ExpectTheOldTable(const Strings& Files = {"t.dat", "t.idx"})
    {
        EXPECT_EQ(this->Files(), Files);
        EXPECT_EQ(Columns("t"), (Strings{"Id", "Host", "Rtt"}));
        EXPECT_EQ(Rows("Host", "t"), (Strings{"a#1", "bb#2", "12#3"}));
    }

    TFaultInjectingFileSystem FFaults{harrowmark::platform::SystemFileSystem()};
};

// Every write of the rebuild in turn fails as a full disk would, then every
// flush: each time the statement fails, no temporary or backup file stays,
// and the table keeps its columns, rows and counters and takes new rows.
TEST_F(RestructureSafetyTest, AFailureAtAnyWriteOrFlushKeepsTheOldTable)
{
    std::size_t failures = 0;
    for (std::size_t passing = 0;; ++passing) {
        FFaults.FailWriteAfter(passing, ENOSPC);
        const std::uint16_t error = RunError("ALTER TABLE t ADD x INTEGER");
        FFaults.ClearFaults();
        if (error == 0) break;
        ++failures;
        SCOPED_TRACE("write " + std::to_string(passing + 1) + " failed with " + std::to_string(error));
        ExpectTheOldTable();
        ASSERT_LT(passing, 1000u);
    }
    EXPECT_GE(failures, 3u);
    EXPECT_EQ(Columns("t"), (Strings{"Id", "Host", "Rtt", "x"}));
    Run("ALTER TABLE t DROP x NOBACKUP");

    // The backups of the last restructure stay until a new table is in place.
    FFaults.FailFlushes(EIO);
    EXPECT_NE(RunError("ALTER TABLE t ADD x INTEGER"), 0);
    FFaults.ClearFaults();
    ExpectTheOldTable({"t.dat", "t.dbk", "t.ibk", "t.idx"});
    EXPECT_EQ(Counters("t"), (std::array<std::int32_t, 2>{3, 3}));
    Insert({"d"}, "t");
    EXPECT_EQ(Rows("Host", "t").back(), "d#4");
    EXPECT_EQ(Check("t").first, 0);
}

// Links where the temporary tables would be created, dangling or pointing
// outside the folder: the rebuild takes other names and touches neither
// the links nor what they point to.
TEST_F(RestructureSafetyTest, LinksAtTheTemporaryNamesAreNotFollowed)
{
    TTempFolder outside;
    const std::string victim = outside.File("victim");
    {
        std::ofstream(victim) << "keep";
    }
    const std::string prefix = std::to_string(harrowmark::platform::CurrentThreadNumber()).substr(0, 5);
    Strings planted;
    for (int counter = 0; counter < 3; ++counter)
        for (const char* extension : {".dat", ".idx"}) {
            const std::string name = prefix + std::to_string(counter) + extension;
            const std::string target = counter == 0 ? outside.File(std::string("missing") + extension) : victim;
            std::filesystem::create_symlink(target, FFolder.File(name));
            planted.push_back(name);
        }
    Run("ALTER TABLE t ADD x INTEGER NOBACKUP");
    EXPECT_EQ(Columns("t"), (Strings{"Id", "Host", "Rtt", "x"}));
    EXPECT_EQ(Rows("Host", "t"), (Strings{"a#1", "bb#2", "12#3"}));
    Strings files = Files();
    std::erase_if(files, [&](const std::string& File) {
        return std::find(planted.begin(), planted.end(), File) != planted.end();
    });
    EXPECT_EQ(files, (Strings{"t.dat", "t.idx"}));
    for (const std::string& name : planted) EXPECT_TRUE(std::filesystem::is_symlink(FFolder.File(name))) << name;
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
    EXPECT_FALSE(std::filesystem::exists(outside.File("missing.dat")));
    EXPECT_FALSE(std::filesystem::exists(outside.File("missing.idx")));
}

// Eight-bit to wide characters stores two bytes per character: the values
// go through a rebuild (a backup is left) and come out the same.
TEST_F(RestructureSafetyTest, ChangingTheCharacterSubtypeRebuilds)
{
    Run("ALTER TABLE t REDEFINE Host WIDECHAR(10)");
    EXPECT_TRUE(Exists("t.dbk"));
    auto cursor = Open("t");
    const std::uint16_t host = FieldNumber(*cursor, "Host");
    const TFieldDefinition* field = cursor->RecordFormat().FindField(host);
    ASSERT_EQ(field->SubType, SubTypeWideChar);
    Strings hosts;
    std::vector<std::uint8_t> row(cursor->RecordSize());
    cursor->SetToBegin();
    while (cursor->GetNextRecord(row) == ReadOK) {
        std::vector<std::uint8_t> value(field->DataSize);
        ASSERT_FALSE(cursor->RecordFormat().GetField(host, row, value));
        std::string text;
        for (std::size_t i = 0; i + 1 < value.size() && (value[i] != 0 || value[i + 1] != 0); i += 2) {
            EXPECT_EQ(value[i + 1], 0);
            text += static_cast<char>(value[i]);
        }
        hosts.push_back(text);
    }
    EXPECT_EQ(hosts, (Strings{"a", "bb", "12"}));
    EXPECT_EQ(Check("t").first, 0);
}

}  // namespace
}  // namespace cairn::test
