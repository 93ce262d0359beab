// cairn-sql on scripts whose text the engine's ISO-8859-1 cannot hold as it
// stands: a character outside it in a name or a value refuses the script
// before any statement runs, with its line and column; in a comment it is
// harmless. A byte-order mark is skipped, a NUL in a quoted name refused, and
// a message cut to its longest keeps its place in the script.

#include "TableStatementSupport.h"

#include <fstream>

namespace cairn::test {
namespace {

class ScriptTextTest : public TableStatementTest {
protected:
    // cairn-sql's exit status and output on Script.
    std::pair<int, std::string> Sql(const std::string& Script)
    {
        const std::string file = FFolder.File("script.sql");
        // Binary mode keeps the \r\n and the raw bytes the cases depend on. The temporary stream
        // closes at the end of this statement, so the file is complete before the tool reads it.
        std::ofstream(file, std::ios::binary) << Script;
        return RunTool(std::string(CAIRN_SQL_PATH) + " '" + FFolder.Path() + "' '" + file + "'");
    }
};

TEST_F(ScriptTextTest, TextOutsideLatin1IsRefusedWhereverItWouldChangeANameOrAValue)
{
    // Expected columns count from 1 and include the opening quote: in the first case the quote is
    // column 14, the a 15 and the refused character 16.
    struct TCase {
        const char* Name;
        std::string Script;
        const char* Error;
    } cases[] = {
        {"two names that would both be a?", "CREATE TABLE \"a\xE2\x82\xAC\" (x INTEGER);\nCREATE TABLE \"a\xE2\x9C\x93\" (x INTEGER);",
         "Character U+20AC has no ISO-8859-1 form in SQL script at line 1, column 16"},
        {"a column name on a later line, after Latin-1 text",
         "CREATE TABLE caf\xC3\xA9 (\r\n  \"\xC3\xA9t\xC3\xA9\" INTEGER,\r\n  \"\xF0\x9F\x98\x80x\" INTEGER)",
         "Character U+1F600 has no ISO-8859-1 form in SQL script at line 3, column 4"},
        {"a default value", "CREATE TABLE t (h VARCHAR(5) DEFAULT 'a\xE2\x82\xAC')",
         "Character U+20AC has no ISO-8859-1 form in SQL script at line 1, column 40"},
        {"bytes that are no UTF-8", "CREATE TABLE t (h VARCHAR(5));\nCREATE TABLE \"\xFFu\" (h INTEGER)",
         "Malformed UTF-8 text found in SQL script at line 2, column 15"},
    };
    for (const TCase& c : cases) {
        const auto [status, output] = Sql(c.Script);
        EXPECT_EQ(status, 1) << c.Name << "\n"
                             << output;
        EXPECT_NE(output.find(std::string("Cairn Engine Error # 11949 SQL parsing error - ") + c.Error), std::string::npos)
            << c.Name << "\n"
            << output;
        // The last case tells most here: its first statement is valid, so running statement by
        // statement would print this text and create t before the bad name was reached.
        EXPECT_EQ(output.find("rows affected"), std::string::npos) << c.Name << ": a statement ran\n"
                                                                   << output;
        EXPECT_EQ(Files(), std::vector<std::string>{"script.sql"}) << c.Name;
    }
}

TEST_F(ScriptTextTest, CommentsMayHoldAnyTextAndAByteOrderMarkIsSkipped)
{
    const auto [status, output] = Sql("\xEF\xBB\xBF-- \xE2\x9C\x93 done\r\nCREATE TABLE caf\xC3\xA9 /* \xE2\x82\xAC */ (\"\xC3\xA9t\xC3\xA9\" INTEGER);\n"
                                      "CREATE TABLE \"b\" (x INTEGER) -- \xF0\x9F\x98\x80\n");
    EXPECT_EQ(status, 0) << output;
    // Comparing the whole output also shows that the comment after the last statement does not
    // count as a third one.
    EXPECT_EQ(output, "CREATE TABLE: 0 rows affected\nCREATE TABLE: 0 rows affected\n");
    // The two UTF-8 bytes C3 A9 in the script become the single ISO-8859-1 byte E9 in the stored
    // names.
    EXPECT_EQ(Columns("caf\xE9"), std::vector<std::string>{"\xE9t\xE9"});
    EXPECT_TRUE(Exists("b.dat"));
    EXPECT_EQ(Check("caf\xE9").first, 0) << Check("caf\xE9").second;
}

TEST_F(ScriptTextTest, ANulInAQuotedNameOrTextIsRefused)
{
    // The lengths are passed explicitly because a std::string built from the bare literal would
    // stop at the NUL, leaving an unterminated quote to test instead.
    for (const std::string& script : {std::string("CREATE TABLE \"ab\0cd\" (x INTEGER)", 33),
                                      std::string("CREATE TABLE [ab\0cd] (x INTEGER)", 32),
                                      std::string("CREATE TABLE t (h VARCHAR(5) DEFAULT 'a\0b')", 43)}) {
        const auto [status, output] = Sql(script);
        EXPECT_EQ(status, 1) << output;
        EXPECT_NE(output.find("SQL parsing error - Character #0 found in "), std::string::npos) << output;
        EXPECT_NE(output.find("SQL statement at line 1, column "), std::string::npos) << output;
        EXPECT_EQ(Files(), std::vector<std::string>{"script.sql"});
    }
}

TEST_F(ScriptTextTest, AMessageCutToItsLongestKeepsItsLineAndColumn)
{
    const auto [status, output] = Sql("CREATE TABLE t (a INTEGER);\nCREATE TABLE u (\n  x " + std::string(300, 'Q') + ")");
    EXPECT_EQ(status, 1) << output;
    const std::string prefix = "Cairn Engine Error # 11949 ";
    ASSERT_EQ(output.rfind(prefix, output.find(prefix)), output.find(prefix)) << output;
    const std::string message = output.substr(output.find(prefix) + prefix.size());
    EXPECT_EQ(message.size(), 254u + 1) << message;  // and the line end
    // The 300 Qs alone exceed the 254 characters allowed, so the cut must fall before the
    // position. The 21 characters compared are that ending and its line end.
    EXPECT_EQ(message.substr(message.size() - 21), " at line 3, column 5\n") << message;
}

}  // namespace
}  // namespace cairn::test
