// cairn-sql's habits as a database user meets them, each through a real
// process: the command line, the inputs in order, errors that say where,
// exit statuses, standard input read as it comes, EXPORT to standard output,
// a closed pipe, and the password from the environment.

#include "ManPageAgreement.h"
#include "TableStatementSupport.h"
#include "ToolProcess.h"

#include <filesystem>
#include <fstream>

namespace cairn::test {
namespace {

class CairnSqlToolTest : public TableStatementTest {
protected:
    // cairn-sql with Arguments (shell words) in the table folder's parent.
    TShellRun Sql(const std::string& Arguments)
    {
        return RunShell(std::string(CAIRN_SQL_PATH) + " " + Arguments, FFolder.Path());
    }
    std::string Folder() const { return "'" + FFolder.Path() + "'"; }
    std::string Script(const std::string& Name, const std::string& Text)
    {
        std::ofstream(FFolder.File(Name), std::ios::binary) << Text;
        std::string quoted = "'";
        quoted += FFolder.File(Name);
        return quoted += "'";
    }
};

TEST_F(CairnSqlToolTest, HelpAndVersionOnStandardOutputAndWrongUsageExitsTwo)
{
    const TShellRun help = Sql("--help");
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Out.rfind("usage: cairn-sql", 0), 0u) << help.Out;
    EXPECT_NE(help.Out.find("--format"), std::string::npos);
    EXPECT_EQ(help.Err, "");
    harrowmark::app::test::ExpectEveryOptionDocumented(harrowmark::app::test::ManPage("cairn-sql.1"), help.Out);
    const TShellRun version = Sql("--version");
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out.rfind("cairn-sql (Harrowmark) ", 0), 0u) << version.Out;
    for (const char* wrong : {"", "--bogus x", "--format xml x", "-c", "--password"}) {
        const TShellRun run = Sql(wrong);
        EXPECT_EQ(run.Status, 2) << wrong;
        EXPECT_EQ(run.Out, "") << wrong;
        EXPECT_NE(run.Err.find("usage: cairn-sql"), std::string::npos) << wrong << run.Err;
    }
}

// Nothing runs when an input cannot be used: not even the -c before it.
TEST_F(CairnSqlToolTest, MissingFolderAndUnusableScriptsExitTwoBeforeAnyStatement)
{
    std::filesystem::create_directory(FFolder.File("sub"));
    const std::string create = "-c 'CREATE TABLE made (a INTEGER)' ";
    const struct {
        std::string Arguments;
        std::string Message;
    } cases[] = {
        {"'" + FFolder.File("none") + "' -c 'EMPTY TABLE IF EXISTS x'", "cairn-sql: no folder " + FFolder.File("none")},
        {"'" + FFolder.File("sub/x.sql") + "' -c 'EMPTY TABLE IF EXISTS x'", "no folder"},
        {Script("file", "") + " -c 'EMPTY TABLE IF EXISTS x'", "is not a folder"},
        {Folder() + " " + create + "'" + FFolder.File("sub") + "'", FFolder.File("sub") + " is a folder, not a script"},
        {Folder() + " " + create + "'" + FFolder.File("none.sql") + "'", "no such file"},
    };
    for (const auto& c : cases) {
        const TShellRun run = Sql(c.Arguments);
        EXPECT_EQ(run.Status, 2) << c.Arguments;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << c.Arguments << "\n"
                                                              << run.Err;
        EXPECT_FALSE(Exists("made.dat")) << c.Arguments;
    }
}

// -c texts and scripts run in the order given; an error names its input, the
// statement's number in it and where it starts, and ends the run.
TEST_F(CairnSqlToolTest, InputsRunInOrderAndErrorsSayWhere)
{
    const std::string script = Script("two.sql", "EMPTY TABLE t;\n\n  EMPTY TABLE t;");
    const TShellRun run = Sql(Folder() + " -c 'CREATE TABLE t (Host VARCHAR(9))' " + script +
                              " -c 'EMPTY TABLE t;;EMPTY TABLE t'");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "CREATE TABLE: 0 rows affected\n"
                       "EMPTY TABLE: 0 rows affected\nEMPTY TABLE: 0 rows affected\n"
                       "EMPTY TABLE: 0 rows affected\nEMPTY TABLE: 0 rows affected\n");
    const struct {
        std::string Arguments;
        std::string Error;
    } cases[] = {
        {script + " " + Script("bad.sql", "EMPTY TABLE t;\n-- a comment\n  EMPTY TABLE nope;\nEMPTY TABLE t;"),
         "cairn-sql: " + FFolder.File("bad.sql") +
             ": statement 2 at line 3, column 3: Cairn Engine Error # 11010 Table or backup file 'nope' does not exist\n"},
        {"-c 'EMPTY TABLE t' -c 'EMPTY TABLE t;\n EMPTY\n TABLE t t'",
         "cairn-sql: -c #2: statement 2 at line 2, column 2: Cairn Engine Error # 11949 SQL parsing error - Expected "
         "end of statement but instead found t in EMPTY TABLE SQL statement at line 3, column 10\n"},
        {"-c 'EMPTY TABLE t; EXPORT TABLE t TO x DATE 1'",
         "cairn-sql: -c #1: statement 2 at line 1, column 16: Cairn Engine Error # 11949 SQL parsing error - Expected "
         "date format string but instead found 1 in EXPORT TABLE SQL statement at line 1, column 41\n"},
        {"- <<< \"EMPTY TABLE t;\nEMPTY TABLE nope;\"",
         "cairn-sql: standard input: statement 2 at line 2, column 1: Cairn Engine Error # 11010 Table or backup file "
         "'nope' does not exist\n"},
    };
    for (const auto& c : cases) {
        const TShellRun failed = Sql(Folder() + " " + c.Arguments + " -c 'CREATE TABLE after (a INTEGER)'");
        EXPECT_EQ(failed.Status, 1) << c.Arguments;
        EXPECT_EQ(failed.Err, c.Error) << c.Arguments;
        EXPECT_FALSE(Exists("after.dat")) << c.Arguments;
    }
}

// A transaction left open at the end of the run, or a statement failing
// inside one, rolls it back and says so; COMMIT keeps it.
TEST_F(CairnSqlToolTest, ATransactionWithoutCommitOrWithAFailureIsRolledBackAndSaid)
{
    ASSERT_EQ(Sql(Folder() + " -c 'CREATE TABLE t (Host VARCHAR(9))'").Status, 0);
    const TShellRun open = Sql(Folder() + " -c \"START TRANSACTION; INSERT INTO t VALUES ('a')\"");
    EXPECT_EQ(open.Status, 1);
    EXPECT_EQ(open.Out, "START TRANSACTION\nINSERT: 1 rows affected\n");
    EXPECT_EQ(open.Err, "cairn-sql: -c: statement 1 at line 1, column 1: START TRANSACTION has no COMMIT: the "
                        "transaction was rolled back\n");
    const TShellRun failed =
        Sql(Folder() + " -c \"START TRANSACTION; INSERT INTO t VALUES ('a'); INSERT INTO t VALUES ('b'), ('too long a name'); COMMIT\"");
    EXPECT_EQ(failed.Status, 1);
    EXPECT_EQ(failed.Err, "cairn-sql: the transaction was rolled back: none of its changes stay\ncairn-sql: -c: "
                          "statement 3 at line 1, column 48: Cairn Engine Error # 11950 SQL execution error - 'too "
                          "long a name' is not a valid value for column Host at line 1, column 77 in INSERT SQL "
                          "statement\n");
    const TShellRun committed = Sql(Folder() + " -c \"START TRANSACTION; INSERT INTO t VALUES ('c'); COMMIT\" "
                                               "-c 'SELECT Host FROM t'");
    EXPECT_EQ(committed.Status, 0) << committed.Err;
    EXPECT_EQ(committed.Out, "START TRANSACTION\nINSERT: 1 rows affected\nCOMMIT\nHost\nc\n");
    const auto [status, output] = Check("t");
    EXPECT_EQ(status, 0) << output;
}

// Each statement runs once its ';' has come, before the next line is read.
TEST_F(CairnSqlToolTest, StandardInputRunsEachStatementAsItArrives)
{
    Run("CREATE TABLE t (Host VARCHAR(9))");
    TPipedChild sql({CAIRN_SQL_PATH, FFolder.Path()});
    sql.Send("EMPTY TABLE\n");
    sql.Send("  t; EMPTY");
    ASSERT_TRUE(sql.WaitFor("EMPTY TABLE: 0 rows affected\n")) << sql.Output();
    sql.Send(" TABLE t;\nEXPORT TABLE t TO \"" + FFolder.File("x.csv") + "\"");
    ASSERT_TRUE(sql.WaitFor("EMPTY TABLE: 0 rows affected\nEMPTY TABLE: 0 rows affected\n")) << sql.Output();
    EXPECT_EQ(sql.Output().find("EXPORT"), std::string::npos);
    sql.CloseInput();
    EXPECT_EQ(sql.Wait(), 0);
    EXPECT_NE(sql.Output().find("EXPORT TABLE: 0 rows affected\n"), std::string::npos) << sql.Output();
}

// TO STDOUT and TO "-" give what a file export holds, and only that, on
// standard output; the rows affected go to standard error.
TEST_F(CairnSqlToolTest, ExportToStandardOutputGivesTheFileText)
{
    Run("CREATE TABLE t (Host VARCHAR(20), PRIMARY KEY (\"RecordID\"))");
    Insert({"a,b", "say \"q\"", "", "line\r\nbreak", "caf\xE9"}, "t");
    Run("EXPORT TABLE t TO \"" + FFolder.File("t.csv") + "\" WITH HEADERS");
    const std::vector<std::uint8_t> bytes = testing::ReadWholeFile(FFolder.File("t.csv"));
    const std::string file(bytes.begin(), bytes.end());
    for (const char* target : {"STDOUT", "stdout", "\"-\"", "[-]"}) {
        const TShellRun run = Sql(Folder() + " <<< 'EXPORT TABLE t TO " + std::string(target) + " WITH HEADERS;'");
        EXPECT_EQ(run.Status, 0) << target << run.Err;
        EXPECT_EQ(run.Out, file) << target;
        EXPECT_EQ(run.Err, "EXPORT TABLE: 5 rows affected\n") << target;
    }
    EXPECT_FALSE(Exists("STDOUT"));
    EXPECT_FALSE(Exists("-"));
}

// The reader of the pipe goes away: the run stops at once, without a word,
// ends by SIGPIPE as filters do, and runs nothing after.
TEST_F(CairnSqlToolTest, ClosedPipeEndsTheRunQuietlyBySigpipe)
{
    Run("CREATE TABLE t (Host VARCHAR(30), PRIMARY KEY (\"RecordID\"))");
    Insert(std::vector<std::string>(5000, "a host name of some length"), "t");
    const std::string args = Folder() + " -c 'EXPORT TABLE t TO STDOUT' -c 'CREATE TABLE after (a INTEGER)'";
    const TShellRun run =
        RunShell(std::string(CAIRN_SQL_PATH) + " " + args + " | head -1; exit ${PIPESTATUS[0]}", FFolder.Path());
    EXPECT_EQ(run.Status, 128 + SIGPIPE);
    EXPECT_EQ(run.Out, "\"a host name of some length\"\r\n");
    EXPECT_EQ(run.Err, "");
    EXPECT_FALSE(Exists("after.dat"));
    EXPECT_EQ(Check("t").first, 0);
    // The same when the pipe closes between statements' lines.
    std::string many;
    for (int i = 0; i < 20000; ++i) many += "EMPTY TABLE t;";
    std::ofstream(FFolder.File("many.sql")) << many << "CREATE TABLE after (a INTEGER);";
    const TShellRun lines = RunShell(std::string(CAIRN_SQL_PATH) + " " + Folder() + " '" + FFolder.File("many.sql") +
                                         "' | head -1; exit ${PIPESTATUS[0]}",
                                     FFolder.Path());
    EXPECT_EQ(lines.Status, 128 + SIGPIPE);
    EXPECT_EQ(lines.Out, "EMPTY TABLE: 5000 rows affected\n");
    EXPECT_EQ(lines.Err, "");
    EXPECT_FALSE(Exists("after.dat"));
}

TEST_F(CairnSqlToolTest, PasswordFromTheEnvironmentOrTheOption)
{
    Run("CREATE TABLE s (Host VARCHAR(9), PRIMARY KEY (\"RecordID\") ENCRYPTED WITH 'Secret one')");
    const std::string export_ = Folder() + " -c 'EXPORT TABLE s TO \"" + FFolder.File("s.csv") + "\"'";
    EXPECT_EQ(Sql(export_).Status, 1);
    EXPECT_EQ(RunShell("CAIRN_PASSWORD=wrong " + std::string(CAIRN_SQL_PATH) + " " + export_, FFolder.Path()).Status, 1);
    const TShellRun fromEnvironment =
        RunShell("CAIRN_PASSWORD=\"Secret one\" " + std::string(CAIRN_SQL_PATH) + " " + export_, FFolder.Path());
    EXPECT_EQ(fromEnvironment.Status, 0) << fromEnvironment.Err;
    // The option is taken before the environment.
    EXPECT_EQ(RunShell("CAIRN_PASSWORD=wrong " + std::string(CAIRN_SQL_PATH) + " --password=\"Secret one\" " + export_,
                       FFolder.Path())
                  .Status,
              0);
    // -W with no terminal to ask on is a wrong usage; nothing runs.
    const TShellRun noTerminal =
        RunShell("setsid " + std::string(CAIRN_SQL_PATH) + " -W " + export_ + " < /dev/null", FFolder.Path());
    EXPECT_EQ(noTerminal.Status, 2) << noTerminal.Err;
}

}  // namespace
}  // namespace cairn::test
