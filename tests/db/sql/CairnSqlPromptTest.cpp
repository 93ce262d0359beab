// cairn-sql on a terminal, typed at through a pseudo-terminal (each key sent
// once the prompt it answers is shown, as a user types): the prompt
// and its continuation, each statement run at its ';', errors that end only
// their statement, Ctrl+C dropping the line, the history kept for the next
// session, and the password asked for without echo.

#include "TableStatementSupport.h"
#include "ToolProcess.h"

#include <filesystem>

namespace cairn::test {
namespace {

class CairnSqlPromptTest : public TableStatementTest {
protected:
    void SetUp() override
    {
        TableStatementTest::SetUp();
        Run("CREATE TABLE t (Host VARCHAR(9), PRIMARY KEY (\"RecordID\"))");
    }

    std::unique_ptr<TTerminalChild> Start(const std::vector<std::string>& Options = {})
    {
        std::vector<std::string> arguments{CAIRN_SQL_PATH};
        arguments.insert(arguments.end(), Options.begin(), Options.end());
        arguments.push_back(FFolder.Path() + "db");
        std::filesystem::create_directory(FFolder.File("db"));
        return std::make_unique<TTerminalChild>(arguments,
                                                std::vector<std::string>{"XDG_DATA_HOME=" + FFolder.File("data"),
                                                                         "TERM=dumb", "CAIRN_PASSWORD"});
    }
};

TEST_F(CairnSqlPromptTest, StatementsRunAtTheirSemicolonAndErrorsEndOnlyTheirStatement)
{
    const auto sql = Start();
    ASSERT_TRUE(sql->WaitFor("db> ")) << sql->Output();
    sql->Send("CREATE TABLE u\r");
    ASSERT_TRUE(sql->WaitFor("  -> ")) << sql->Output();
    std::size_t mark = sql->Output().size();
    sql->Send("(Host VARCHAR(9)); EMPTY TABLE u;\r");
    ASSERT_TRUE(sql->WaitFor("CREATE TABLE: 0 rows affected\r\nEMPTY TABLE: 0 rows affected\r\ndb> ", mark))
        << sql->Output();
    mark = sql->Output().size();
    sql->Send("EMPTY TABLE nope;\r");
    ASSERT_TRUE(sql->WaitFor("cairn-sql: standard input: statement 3 at line 3, column 1: Cairn Engine Error # 11010 "
                             "Table or backup file 'nope' does not exist\r\ndb> ",
                             mark))
        << sql->Output();
    // Ctrl+C drops the statement being typed and prompts again.
    sql->Send("CREATE TABLE dropped\r");
    ASSERT_TRUE(sql->WaitFor("  -> ", mark)) << sql->Output();
    mark = sql->Output().size();
    sql->Send("(a INTEGER)\x03");
    ASSERT_TRUE(sql->WaitFor("db> ", mark)) << sql->Output();
    sql->Send("EMPTY TABLE u;\r");
    ASSERT_TRUE(sql->WaitFor("EMPTY TABLE: 0 rows affected\r\ndb> ", mark)) << sql->Output();
    sql->SendCtrlD();
    EXPECT_EQ(sql->Wait(), 0);
    EXPECT_TRUE(std::filesystem::exists(FFolder.File("db/u.dat")));
    EXPECT_FALSE(std::filesystem::exists(FFolder.File("db/dropped.dat")));
}

// The next session recalls the lines of the last one (the Up key).
TEST_F(CairnSqlPromptTest, HistoryIsKeptInTheUsersDataFolder)
{
    {
        const auto sql = Start();
        ASSERT_TRUE(sql->WaitFor("db> "));
        sql->Send("CREATE TABLE h (a INTEGER);\r");
        ASSERT_TRUE(sql->WaitFor("CREATE TABLE: 0 rows affected\r\ndb> ")) << sql->Output();
        sql->SendCtrlD();
        EXPECT_EQ(sql->Wait(), 0);
    }
    EXPECT_TRUE(std::filesystem::exists(FFolder.File("data/cairn-sql/history")));
    std::filesystem::remove(FFolder.File("db/h.dat"));
    const auto sql = Start();
    ASSERT_TRUE(sql->WaitFor("db> "));
    const std::size_t mark = sql->Output().size();
    // The key, then Enter once the recalled line shows, as a user types.
    sql->Send("\x1b[A");
    ASSERT_TRUE(sql->WaitFor("CREATE TABLE h (a INTEGER);", mark)) << sql->Output();
    sql->Send("\r");
    ASSERT_TRUE(sql->WaitFor("CREATE TABLE: 0 rows affected\r\ndb> ", mark)) << sql->Output();
    sql->SendCtrlD();
    EXPECT_EQ(sql->Wait(), 0) << sql->Output();
}

// Ctrl+C while a statement runs abandons it (the table as it was) and
// prompts again; the session goes on.
TEST_F(CairnSqlPromptTest, CtrlCAbandonsTheRunningStatementOnly)
{
    Insert(std::vector<std::string>(40000, "host"), "t");
    const auto before = AllRows("t");
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, FFolder.Path().c_str(), IN_CREATE), 0);
    const auto sql = Start();
    ASSERT_TRUE(sql->WaitFor("db> "));
    const std::size_t mark = sql->Output().size();
    sql->Send("ALTER TABLE \"" + FFolder.File("t") + "\" ADD x INTEGER;\r");
    // The prompt's folder and its history's are made first.
    ASSERT_NO_FATAL_FAILURE(WaitForTemporaryTable(watch, "t", {"cairn.lck", "db", "data"}));
    close(watch);
    sql->Send("\x03");
    ASSERT_TRUE(sql->WaitFor("cairn-sql: statement abandoned\r\ndb> ", mark)) << sql->Output();
    sql->Send("EMPTY TABLE \"" + FFolder.File("t") + "\";\r");
    ASSERT_TRUE(sql->WaitFor("EMPTY TABLE: 40000 rows affected\r\ndb> ", mark)) << sql->Output();
    sql->SendCtrlD();
    EXPECT_EQ(sql->Wait(), 0);
    EXPECT_EQ(Check("t").first, 0) << Check("t").second;
    EXPECT_NE(before.size(), 0u);
}

// -W asks on the terminal, which does not show what is typed.
TEST_F(CairnSqlPromptTest, PasswordAskedWithoutEcho)
{
    std::filesystem::create_directory(FFolder.File("db"));
    Run("CREATE TABLE \"" + FFolder.File("db/s") + "\" (Host VARCHAR(9), PRIMARY KEY (\"RecordID\") "
                                                   "ENCRYPTED WITH 'Secret one')");
    const auto sql = Start({"-W", "-c", "EXPORT TABLE s TO \"" + FFolder.File("s.csv") + "\""});
    ASSERT_TRUE(sql->WaitFor("Password: ")) << sql->Output();
    sql->Send("Secret one\r");
    EXPECT_EQ(sql->Wait(), 0) << sql->Output();
    EXPECT_EQ(sql->Output().find("Secret"), std::string::npos) << sql->Output();
    EXPECT_NE(sql->Output().find("EXPORT TABLE: 0 rows affected"), std::string::npos) << sql->Output();
    EXPECT_TRUE(std::filesystem::exists(FFolder.File("s.csv")));
}

}  // namespace
}  // namespace cairn::test
