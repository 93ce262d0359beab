// EXPORT TABLE never writes over a file of the folder's tables, the lock
// file or a file the engine has open, by any name: each such target is
// refused with 11013 before a byte is written, and every table stays whole.

#include "TableStatementSupport.h"

#include "db/engine/core/Md5.h"

#include <fstream>
#include <map>
#include <unistd.h>

namespace cairn::test {
namespace {

class ExportTargetTest : public TableStatementTest {
protected:
    void SetUp() override
    {
        TableStatementTest::SetUp();
        Run(CreateScript);
        Run(AlterScript);
        Insert({"a", "b", "c"});
        Run("CREATE TABLE e (Note VARCHAR(20), Picture BLOB)");
    }

    // Every file of the folder with the digest of its bytes; the lock file,
    // whose table list grows as tables are opened, left out.
    std::map<std::string, std::string> Contents() const
    {
        std::map<std::string, std::string> contents;
        for (const auto& entry : std::filesystem::directory_iterator(FFolder.Path())) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name != "cairn.lck") {
                const std::vector<std::uint8_t> bytes = testing::ReadWholeFile(entry.path().string());
                contents[name] = std::to_string(bytes.size()) + ":" + Md5Hex(bytes);
            }
        }
        return contents;
    }

    static std::string Md5Hex(const std::vector<std::uint8_t>& Bytes)
    {
        const TMd5Digest digest = Md5(std::span<const std::uint8_t>(Bytes));
        std::string text;
        for (const std::uint8_t byte : digest) {
            text += "0123456789abcdef"[byte >> 4];
            text += "0123456789abcdef"[byte & 15];
        }
        return text;
    }
};

TEST_F(ExportTargetTest, EveryNameOfATableFileTheLockFileOrAnOpenFileIsRefused)
{
    // Another spelling of the folder, links from outside it, a file that is
    // not there yet, and a file of a table open in another folder.
    TTempFolder outside;
    ASSERT_EQ(::link(FFolder.File("harrowmark.dat").c_str(), outside.File("hard.csv").c_str()), 0);
    ASSERT_EQ(::symlink(FFolder.File("harrowmark.idx").c_str(), outside.File("soft.csv").c_str()), 0);
    ASSERT_EQ(::symlink(FFolder.Path().c_str(), outside.File("db").c_str()), 0);
    TDataDirectory& other = FSession->OpenDataDirectory("other", outside.Path(), false);
    {
        TQueryStatement create(other);
        create.PrepareStatement("CREATE TABLE held (a INTEGER)", 1, 1);
        create.ExecuteStatement();
    }
    TDataCursor held(other);
    held.SetTableName("held");
    held.OpenCursor();
    const std::vector<std::uint8_t> heldBefore = testing::ReadWholeFile(outside.File("held.dat"));
    const auto before = Contents();

    const std::string folder = FFolder.Path();
    for (const std::string& target :
         {folder + "harrowmark.dat", folder + "harrowmark.idx", folder + "e.blb", folder + "cairn.lck",
          folder + "./harrowmark.dat", folder + "../" + std::filesystem::path(folder).parent_path().filename().string() + "/harrowmark.idx",
          outside.File("db/harrowmark.dat"), folder + "HARROWMARK.DBK", folder + "new.dat", folder + "new.ibk",
          outside.File("hard.csv"), outside.File("soft.csv"), outside.File("held.dat")}) {
        for (const char* table : {"e", "harrowmark"})
            EXPECT_EQ(RunError(std::string("EXPORT TABLE ") + table + " TO \"" + target + "\""), CAIRN_OSEACCES) << target;
    }
    EXPECT_EQ(Contents(), before);
    EXPECT_EQ(testing::ReadWholeFile(outside.File("held.dat")), heldBefore);
    EXPECT_FALSE(Exists("new.dat"));
    EXPECT_EQ(Check().first, 0) << Check().second;
    EXPECT_EQ(Check("e").first, 0) << Check("e").second;
    held.CloseCursor();

    // Names that are no table's file are written as before.
    EXPECT_EQ(Run("EXPORT TABLE harrowmark TO \"" + folder + "harrowmark.csv\""), std::vector<std::uint32_t>{3});
    EXPECT_EQ(Run("EXPORT TABLE harrowmark TO \"" + outside.File("datfile") + "\""), std::vector<std::uint32_t>{3});
}

// The user meets it in cairn-sql: the error, exit status 1, the table whole.
TEST_F(ExportTargetTest, CairnSqlRefusesAnotherTablesFile)
{
    const std::string script = FFolder.File("script.sql");
    std::ofstream(script) << "EXPORT TABLE e TO \"" << FFolder.File("harrowmark.dat") << "\";\n"
                          << "EXPORT TABLE e TO \"" << FFolder.File("harrowmark.idx") << "\";\n";
    const auto before = Contents();
    const auto [status, output] = RunTool(std::string(CAIRN_SQL_PATH) + " '" + FFolder.Path() + "' '" + script + "'");
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("Cairn Engine Error # 11013 Access denied to table or backup file '" +
                          FFolder.File("harrowmark.dat") + "'"),
              std::string::npos)
        << output;
    EXPECT_EQ(Contents(), before);
    EXPECT_EQ(Check().first, 0) << Check().second;
}

}  // namespace
}  // namespace cairn::test
