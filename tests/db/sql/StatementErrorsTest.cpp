// Statements that fail: each error's text, line and column, counted from the
// start of the whole script.

#include "SqlTestSupport.h"

namespace cairn::test {
namespace {

// One failing script with the text and place expected of it. Line and column both count from 1, so
// an error on the first character of a script is at 1, 1.
struct TErrorCase {
    const char* Script;
    const char* Message;
    std::uint32_t Line, Column;
};

// Prepares each script and compares the error's parts one by one. Code is shared by the whole
// table, so a table can hold one class of error. The message is compared without the number in
// front and the place behind it, which what() adds.
void ExpectErrors(TDataEngine& Engine, std::uint16_t Code, std::initializer_list<TErrorCase> Cases)
{
    for (const TErrorCase& c : Cases) {
        // The cases share the same expectation lines, so the trace is what tells which script a
        // failure belongs to.
        SCOPED_TRACE(c.Script);
        const auto error = PrepareError(Engine, c.Script);
        // A script that prepares without an error leaves nothing to dereference. The ASSERT
        // returns from this helper, so the cases after it in the same table are not run, while the
        // calling test carries on.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->ErrorCode(), Code);
        EXPECT_EQ(error->Message(), c.Message);
        EXPECT_EQ(error->Line(), c.Line);
        EXPECT_EQ(error->Column(), c.Column);
        EXPECT_EQ(error->DatabaseName(), TestDatabase);
    }
}

using StatementErrors = SqlTest;

TEST_F(StatementErrors, StatementKindAndNames)
{
    // The end of a message names the context read so far: plain "SQL statement" until the kind is
    // known, then the leading keywords in upper case, with the two blanks of "empty  table" kept.
    // Text that ends too early gives "Missing" instead of "Expected", placed one past the last
    // character: EMPTY has five, so column 6. A quoted "CREATE" is no keyword. After IF, EMPTY
    // TABLE wants EXISTS and CREATE TABLE wants NOT, and both complain about the word after IF.
    ExpectErrors(FEngine, CAIRN_SQLPARSE, {
                                              {"\"CREATE\" TABLE t (a INT)", "Expected SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, DROP, RENAME, EMPTY, OPTIMIZE, EXPORT, IMPORT, "
                                                                             "VERIFY, REPAIR, UPGRADE, START, ROLLBACK, or COMMIT but instead found \"CREATE\" in SQL statement",
                                               1, 1},
                                              {"CREATE VIEW v", "Expected TABLE, INDEX, UNIQUE, or NOCASE but instead found VIEW in SQL statement", 1, 8},
                                              {"DROP t", "Expected TABLE or INDEX but instead found t in SQL statement", 1, 6},
                                              {"EMPTY", "Missing TABLE in SQL statement", 1, 6},
                                              {"( INSERT", "Expected SELECT but instead found INSERT in SQL statement", 1, 3},
                                              {"empty  table 'log'", "Expected table name but instead found 'log' in EMPTY  TABLE SQL statement", 1, 14},
                                              {"EMPTY TABLE a\\", "Missing table name in EMPTY TABLE SQL statement", 1, 15},
                                              {"EMPTY TABLE IF NOT EXISTS t", "Expected EXISTS but instead found NOT in EMPTY TABLE SQL statement", 1, 16},
                                              {"CREATE TABLE IF EXISTS t (a INT)", "Expected NOT but instead found EXISTS in CREATE TABLE SQL statement", 1, 17},
                                              {"EMPTY TABLE t extra", "Expected end of statement but instead found extra in EMPTY TABLE SQL statement", 1, 15},
                                          });
    // Given one statement with a ';' inside, nothing may follow the ';'.
    TQueryStatement statement(FEngine, TestDatabase);
    // A script passes over a blank statement; prepared on its own it is none.
    try {
        // Column 3 is the place after the two blanks, the end of the text, where the first keyword
        // is missed.
        statement.PrepareStatement("  ", 1, 1);
        // Reached when no exception came, which would otherwise let the test pass without having
        // compared anything.
        ADD_FAILURE();
    } catch (const ECairnEngineError& e) {
        EXPECT_EQ(e.Message(), "Missing SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, DROP, RENAME, EMPTY, OPTIMIZE, "
                               "EXPORT, IMPORT, VERIFY, REPAIR, UPGRADE, START, ROLLBACK, or COMMIT in SQL statement");
        EXPECT_EQ(e.Column(), 3u);
    }
    try {
        // The 2 and 3 say where the text begins in a larger script. The word "extra" has 15
        // characters before it, so its column is 3 + 15 = 18, and the line stays 2 because the
        // text holds no line break.
        statement.PrepareStatement("EMPTY TABLE t; extra", 2, 3);
        ADD_FAILURE();
    } catch (const ECairnEngineError& e) {
        EXPECT_EQ(e.Message(), "Expected end of statement but instead found extra in EMPTY TABLE SQL statement");
        EXPECT_EQ(e.Line(), 2u);
        EXPECT_EQ(e.Column(), 18u);
    }
    // Blanks after the ';' are no further statement. The same object is used after two failed
    // preparations, so this also shows that a failure does not spoil the next one.
    statement.PrepareStatement("EMPTY TABLE t;  ", 1, 1);
    EXPECT_EQ(statement.FTableName, "t");
}

TEST_F(StatementErrors, ColumnsAndTypes)
{
    // "CREATE TABLE t (" has 16 characters, so a bad first column name is at 17. The lengths are
    // tried on both sides of their range: 0 and 513 where 512 is the limit, 257 where 256 is. A
    // quoted '8' gives the same message as a length out of range. DECIMAL needs both numbers, so
    // its error without a scale is at the closing parenthesis. The oversized values were picked
    // where wrapping would hide the mistake: 256 would become 0 in eight bits, and 65537 would
    // become 1 and 70000 would become 4464 in sixteen.
    ExpectErrors(FEngine, CAIRN_SQLPARSE, {
                                              {"CREATE TABLE t (Count INTEGER)", "Expected column name but instead found Count in CREATE TABLE SQL statement", 1, 17},
                                              {"CREATE TABLE t (left VARCHAR(5))", "Expected column name but instead found left in CREATE TABLE SQL statement", 1, 17},
                                              {"CREATE TABLE t (True BOOLEAN)", "Expected column name but instead found True in CREATE TABLE SQL statement", 1, 17},
                                              {"CREATE TABLE t (a.b INT)", "Expected column name but instead found a.b in CREATE TABLE SQL statement", 1, 17},
                                              {"CREATE TABLE t ('a' INT)", "Expected column name but instead found 'a' in CREATE TABLE SQL statement", 1, 17},
                                              {"CREATE TABLE t (a", "Missing SQL data type in CREATE TABLE SQL statement", 1, 18},
                                              {"CREATE TABLE t (a VARCHAR(513))", "Length argument must be greater than 0 and less than or equal to 512 in CREATE TABLE SQL statement", 1, 27},
                                              {"CREATE TABLE t (a VARCHAR(0))", "Length argument must be greater than 0 and less than or equal to 512 in CREATE TABLE SQL statement", 1, 27},
                                              {"CREATE TABLE t (a BYTES('8'))", "Length argument must be greater than 0 and less than or equal to 512 in CREATE TABLE SQL statement", 1, 25},
                                              {"CREATE TABLE t (a WIDECHAR(257))", "Length argument must be greater than 0 and less than or equal to 256 in CREATE TABLE SQL statement", 1, 28},
                                              {"CREATE TABLE t (a VARCHAR)", "Expected ( but instead found ) in CREATE TABLE SQL statement", 1, 26},
                                              {"CREATE TABLE t (a DECIMAL(10,5))", "Scale argument must be an integer less than or equal to 4 but greater than or equal to 0 in CREATE TABLE "
                                                                                   "SQL statement",
                                               1, 30},
                                              {"CREATE TABLE t (a DECIMAL(10))", "Expected , but instead found ) in CREATE TABLE SQL statement", 1, 29},
                                              {"CREATE TABLE t (a FLOAT(1.5, 2))", "Expected Integer but instead found 1.5 in CREATE TABLE SQL statement", 1, 25},
                                              {"CREATE TABLE t (a INT NOT 5)", "Expected NULL but instead found 5 in CREATE TABLE SQL statement", 1, 27},
                                              {"CREATE TABLE t (a INT PRIMARY (a))", "Expected KEY but instead found ( in CREATE TABLE SQL statement", 1, 31},
                                              {"CREATE TABLE t (a INT DEFAULT (1))", "Expected default expression but instead found ( in CREATE TABLE SQL statement", 1, 31},
                                              {"CREATE TABLE t (a INT MIN NOW)", "Expected minimum expression but instead found NOW in CREATE TABLE SQL statement", 1, 27},
                                              {"CREATE TABLE t (a INT MAX -", "Missing maximum expression in CREATE TABLE SQL statement", 1, 28},
                                              {"CREATE TABLE t (a INT CHARCASE TITLE)", "Expected UPPER, LOWER, or NOCHANGE but instead found TITLE in CREATE TABLE SQL statement", 1, 32},
                                              {"CREATE TABLE t (a INT COMPRESS '5')", "Expected Integer but instead found '5' in CREATE TABLE SQL statement", 1, 32},
                                              // Numbers too big for the field they go into are refused, not wrapped.
                                              {"CREATE TABLE t (a INT COMPRESS 256)", "Expected Integer from 0 to 255 but instead found 256 in CREATE TABLE SQL statement", 1, 32},
                                              {"ALTER TABLE t ADD a INT AT 65537", "Expected Integer from 0 to 65535 but instead found 65537 in ALTER TABLE SQL statement", 1, 28},
                                              {"CREATE TABLE t (a INT USER MAJOR VERSION 70000)", "Expected Integer from 0 to 65535 but instead found 70000 in CREATE TABLE SQL statement", 1, 42},
                                          });
}

// Covers what follows the column types: keys, table options, ALTER TABLE items and the options of
// EXPORT TABLE. An optional clause that does not apply is mostly not named in the error. The
// parser stops taking clauses and asks for the closing parenthesis or the end of the statement,
// which is why NOBACKUP and a second USER MAJOR VERSION are both answered with "Expected )". The
// two version clauses may come in either order, as MINOR before MAJOR shows.
TEST_F(StatementErrors, ClausesAndOptions)
{
    // Table options follow the last column without a comma. After a comma INDEX is taken for a
    // column name, so PAGE is refused as a type, while without the comma INDEX SIZE is refused for
    // lacking PAGE. The duplicate primary key is placed at the second PRIMARY, column 36, not at
    // the first. DELIMITER takes a constant expression, so a bare name, a parameter and an empty
    // string are refused in different ways, and a parameter is shown as "?". The two blanks after
    // "found" belong to the message, since the texts are compared exactly.
    ExpectErrors(FEngine, CAIRN_SQLPARSE, {
                                              {"CREATE TABLE t a INT", "Expected ( but instead found a in CREATE TABLE SQL statement", 1, 16},
                                              {"CREATE TABLE t (a INT", "Missing ) in CREATE TABLE SQL statement", 1, 22},
                                              {"CREATE TABLE t (a INT, PRIMARY KEY (a),)", "Expected ) but instead found , in CREATE TABLE SQL statement", 1, 39},
                                              {"CREATE TABLE t (a INT, PRIMARY KEY ())", "Expected column name but instead found ) in CREATE TABLE SQL statement", 1, 37},
                                              {"CREATE TABLE t (a INT, PRIMARY KEY (a) COMPRESS SOME)", "Expected FULL, DUPBYTE, TRAILBYTE, or NONE but instead found SOME in CREATE TABLE SQL statement", 1, 49},
                                              {"CREATE TABLE t (a INT, UNIQUE KEY (a))", "Expected PRIMARY but instead found KEY in CREATE TABLE SQL statement", 1, 31},
                                              {"CREATE TABLE t (a INT, INDEX PAGE SIZE 1024)", "Expected SQL data type but instead found PAGE in CREATE TABLE SQL statement", 1, 30},
                                              // After a comma LAST reads as a column name, and AUTOINC as its type.
                                              {"CREATE TABLE t (a INT, LAST AUTOINC 5)", "Expected ) but instead found 5 in CREATE TABLE SQL statement", 1, 37},
                                              {"CREATE TABLE t (a INT INDEX SIZE 1)", "Expected PAGE but instead found SIZE in CREATE TABLE SQL statement", 1, 29},
                                              {"CREATE TABLE t (a INT BLOB BLOCK 1)", "Expected SIZE but instead found 1 in CREATE TABLE SQL statement", 1, 34},
                                              {"CREATE TABLE t (a INT TEXT (a))", "Expected INDEX but instead found ( in CREATE TABLE SQL statement", 1, 28},
                                              {"CREATE TABLE t (a INT TEXT INDEX (a) STOP 'x')", "Expected WORDS but instead found 'x' in CREATE TABLE SQL statement", 1, 43},
                                              {"CREATE TABLE t (a INT TEXT INDEX (a) SPACE CHARS 5)", "Expected String but instead found 5 in CREATE TABLE SQL statement", 1, 50},
                                              {"CREATE TABLE t (a INT LOCALE CODE 7)", "Expected locale code but instead found 7 in CREATE TABLE SQL statement", 1, 35},
                                              {"CREATE TABLE t (a INT LOCALE CODE x)", "Expected locale code but instead found x in CREATE TABLE SQL statement", 1, 35},
                                              {"CREATE TABLE t (a INT LOCALE Klingon)", "Expected locale constant but instead found Klingon in CREATE TABLE SQL statement", 1, 30},
                                              {"CREATE TABLE t (a INT ENCRYPTED 'pw')", "Expected WITH but instead found 'pw' in CREATE TABLE SQL statement", 1, 33},
                                              {"CREATE TABLE t (a INT ENCRYPTED WITH pw)", "Expected String but instead found pw in CREATE TABLE SQL statement", 1, 38},
                                              {"CREATE TABLE t (a INT USER VERSION 2)", "Expected MAJOR or MINOR but instead found VERSION in CREATE TABLE SQL statement", 1, 28},
                                              {"CREATE TABLE t (a INT USER MAJOR 2)", "Expected VERSION but instead found 2 in CREATE TABLE SQL statement", 1, 34},
                                              {"CREATE TABLE t (a INT USER MINOR VERSION 2 USER MAJOR VERSION 3 USER MAJOR VERSION 4)", "Expected ) but instead found USER in CREATE TABLE SQL statement", 1, 65},
                                              {"CREATE TABLE t (a INT LAST 5)", "Expected AUTOINC but instead found 5 in CREATE TABLE SQL statement", 1, 28},
                                              {"CREATE TABLE t (a INT NOBACKUP)", "Expected ) but instead found NOBACKUP in CREATE TABLE SQL statement", 1, 23},
                                              // One primary key per statement, wherever it is written. (ALTER TABLE
                                              // applies its primary key items in order: DROP, then ADD.)
                                              {"CREATE TABLE t (a INT PRIMARY KEY, PRIMARY KEY (a))", "Duplicate primary key not allowed in CREATE TABLE SQL statement", 1, 36},
                                              {"ALTER TABLE t DROP CONSTRAINT x KEY", "Expected PRIMARY but instead found KEY in ALTER TABLE SQL statement", 1, 33},
                                              {"ALTER TABLE t ADD COLUMN IF EXISTS a INT", "Expected NOT but instead found EXISTS in ALTER TABLE SQL statement", 1, 29},
                                              {"ALTER TABLE t REDEFINE a INT b c", "Expected end of statement but instead found c in ALTER TABLE SQL statement", 1, 32},
                                              {"EXPORT TABLE t 'f.csv'", "Expected TO but instead found 'f.csv' in EXPORT TABLE SQL statement", 1, 16},
                                              {"EXPORT TABLE t TO 'f.csv'", "Expected file name but instead found 'f.csv' in EXPORT TABLE SQL statement", 1, 19},
                                              {"EXPORT TABLE t TO f DELIMITER 1", "Expected String but instead found 1 in EXPORT TABLE SQL statement", 1, 31},
                                              {"EXPORT TABLE t TO f DELIMITER ''", "Expected String but instead found '' in EXPORT TABLE SQL statement", 1, 31},
                                              {"EXPORT TABLE t TO f DELIMITER a", "Expected constant value but instead found a in EXPORT TABLE SQL statement", 1, 31},
                                              {"EXPORT TABLE t TO f DELIMITER :d", "Expected constant value but instead found ? in EXPORT TABLE SQL statement", 1, 31},
                                              {"EXPORT TABLE t TO f DELIMITER #300", "Invalid expression #300 found  in EXPORT TABLE SQL statement", 1, 31},
                                              {"EXPORT TABLE t TO f DELIMITER ,", "Invalid expression , found  in EXPORT TABLE SQL statement", 1, 31},
                                              {"EXPORT TABLE t TO f WITH HEADER", "Expected HEADERS but instead found HEADER in EXPORT TABLE SQL statement", 1, 26},
                                              {"EXPORT TABLE t TO f COLUMNS (a, 'b')", "Expected column name but instead found 'b' in EXPORT TABLE SQL statement", 1, 33},
                                              {"EXPORT TABLE t TO f DATE yyyy", "Expected date format string but instead found yyyy in EXPORT TABLE SQL statement", 1, 26},
                                              {"EXPORT TABLE t TO f TIME", "Missing time format string in EXPORT TABLE SQL statement", 1, 25},
                                              {"EXPORT TABLE t TO f DECIMAL 1.5", "Expected String but instead found 1.5 in EXPORT TABLE SQL statement", 1, 29},
                                          });
}

// Scripts of several statements, where the parser of one statement has to add what came before it.
// The line endings are mixed on purpose: "\r\n" and "\n" must each count as one line, and the "\r"
// must not shift a column.
TEST_F(StatementErrors, PositionsCountFromTheStartOfTheScript)
{
    ExpectErrors(FEngine, CAIRN_SQLPARSE, {
                                              // The second statement's third line; the third statement is never reached.
                                              {"EMPTY TABLE a;\r\nCREATE TABLE b\r\n(\r\n  x INTEGR\r\n);\r\nEMPTY TABLE 'c'", "Expected SQL data type but instead found INTEGR in CREATE TABLE SQL statement", 4, 5},
                                              // Blanks and line breaks after ';' do not shift the next statement.
                                              {"EMPTY TABLE a;   \r\n\r\n   EMPTY TABLE b c", "Expected end of statement but instead found c in EMPTY TABLE SQL statement", 3, 18},
                                              {"EMPTY TABLE a; EMPTY TABLE b c", "Expected end of statement but instead found c in EMPTY TABLE SQL statement", 1, 30},
                                              // A parameter keeps the columns of what follows it.
                                              {"EXPORT TABLE t TO f DELIMITER :separator WITH", "Expected constant value but instead found ? in EXPORT TABLE SQL statement", 1, 31},
                                              // A string that runs into the end of its line, closed on the next one.
                                              {"EMPTY TABLE a;\nCREATE TABLE t (a VARCHAR(5) DEFAULT 'abc\r\n')", "Missing ' in CREATE TABLE SQL statement", 2, 38},
                                              {"CREATE TABLE t (a INT) /* open\r\n", "Missing / in CREATE TABLE SQL statement", 1, 24},
                                              // The context keeps the blanks and comments between the keywords, on one line.
                                              {"Alter\r\n  /* x */ table t ADD", "Missing column name in ALTER  /* X */ TABLE SQL statement", 2, 22},
                                          });
    const auto error = PrepareError(FEngine, "EMPTY TABLE a;\r\n\r\nEMPTY TABLE");
    ASSERT_TRUE(error);
    // what() is the complete text: engine prefix, error number, kind of error, message, and then
    // the place. The tables above compare those parts separately, so this is where their joining
    // is checked.
    EXPECT_STREQ(error->what(), "Cairn Engine Error # 11949 SQL parsing error - Missing table name in EMPTY TABLE "
                                "SQL statement at line 3, column 12");
}

// Nested expressions cost call stack in a parser that descends into them, so input this deep has
// to end in an ordinary error rather than a crash. A change to the expression parser must keep
// counting depth for parentheses and for signs alike.
TEST_F(StatementErrors, DeepNestingIsRefusedBeforeTheStackRunsOut)
{
    // The parentheses are not closed either, but the depth error must come first, long before the
    // end of the text is reached.
    const std::string script = "EXPORT TABLE t TO f DELIMITER " + std::string(100000, '(') + "','";
    const auto error = PrepareError(FEngine, script);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Message(), "Expression nested too deeply in EXPORT TABLE SQL statement");
    // "EXPORT TABLE t TO f DELIMITER " has 30 characters, so column 232 is the 202nd parenthesis.
    // This pins the depth limit: raising or lowering it moves the column.
    EXPECT_EQ(error->Column(), 232u);
    // A row of signs nests as well, since each one applies to the expression after it. Counting
    // parentheses alone would let this script through to the full depth.
    const auto signs = PrepareError(FEngine, "EXPORT TABLE t TO f DELIMITER " + std::string(100000, '+') + "1");
    ASSERT_TRUE(signs);
    EXPECT_EQ(signs->Message(), "Expression nested too deeply in EXPORT TABLE SQL statement");
}

// Two kinds of failure meet here. A number that can be read but does not fit its field, such as
// COMPRESS 256, is a parsing error of the engine; a number that cannot be read as a signed 32-bit
// integer at all is a conversion error, without the engine's message and place.
TEST_F(StatementErrors, NumbersBeyondThirtyTwoBitsAreConversionErrors)
{
    // 2147483648 is one more than the largest signed 32-bit value, and the second number is too
    // large even for 64 bits, so a wider intermediate type would not be enough to catch both.
    for (const char* script : {"CREATE TABLE t (a INT LAST AUTOINC 2147483648)",
                               "CREATE TABLE t (a INT INDEX PAGE SIZE 99999999999999999999999)"}) {
        try {
            PrepareScript(FEngine, script);
            ADD_FAILURE() << script;
        } catch (const EConvertError& e) {
            // Takes the text after the last blank, "2147483648)" in the first script, and the next
            // line drops the closing parenthesis. This works only while the number is the last
            // thing before that parenthesis.
            const std::string digits = std::string(script).substr(std::string(script).rfind(' ') + 1);
            EXPECT_EQ(e.what(), "'" + digits.substr(0, digits.size() - 1) + "' is not a valid integer value");
        }
    }
    // The other side of the limit: the largest value is accepted and arrives in the definition
    // unchanged, so the check is not one too strict.
    const auto statement = PrepareOne(FEngine, "CREATE TABLE t (a INT LAST AUTOINC 2147483647)");
    EXPECT_EQ(statement->DataQuery().FDefinition.LastAutoInc, 2147483647);
}

}  // namespace
}  // namespace cairn::test
