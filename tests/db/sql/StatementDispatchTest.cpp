// Every statement kind is recognised and numbered; the kinds the engine does
// not run are refused by name.

#include "SqlTestSupport.h"

namespace cairn::test {
namespace {

TEST(StatementKinds, NamesEveryCode)
{
    // The position in this list is the statement's code, so the order must not change: SELECT is
    // 1, CREATE TABLE is 5, RESTORE is 22. The closing UNKNOWN stands for code 23, the first one
    // past the named kinds.
    const char* names[] = {
        "UNKNOWN",
        "SELECT",
        "INSERT",
        "UPDATE",
        "DELETE",
        "CREATE TABLE",
        "ALTER TABLE",
        "EMPTY TABLE",
        "OPTIMIZE TABLE",
        "EXPORT TABLE",
        "IMPORT TABLE",
        "VERIFY TABLE",
        "REPAIR TABLE",
        "UPGRADE TABLE",
        "DROP TABLE",
        "RENAME TABLE",
        "CREATE INDEX",
        "DROP INDEX",
        "START TRANSACTION",
        "ROLLBACK",
        "COMMIT",
        "BACKUP",
        "RESTORE",
        "UNKNOWN",
    };
    for (std::uint8_t code = 0; code < std::size(names); ++code) EXPECT_EQ(StatementTypeName(code), names[code]);
    // The largest value of the code's eight-bit type must also give a name, so a code far past the
    // list is not read as an index.
    EXPECT_EQ(StatementTypeName(255), "UNKNOWN");
}

using StatementDispatch = SqlTest;

TEST_F(StatementDispatch, RefusesTheKindsItDoesNotRunByName)
{
    // The three CREATE INDEX forms must be refused under one name; UNIQUE and NOCASE do not show
    // up in it.
    const std::pair<const char*, const char*> cases[] = {
        {"CREATE INDEX i ON t (a)", "CREATE INDEX"},
        {"CREATE UNIQUE INDEX i ON t (a)", "CREATE INDEX"},
        {"CREATE NOCASE INDEX i ON t (a)", "CREATE INDEX"},
        {"OPTIMIZE TABLE t", "OPTIMIZE TABLE"},
        {"IMPORT TABLE t FROM f", "IMPORT TABLE"},
        {"VERIFY TABLE t", "VERIFY TABLE"},
        {"REPAIR TABLE t", "REPAIR TABLE"},
        {"UPGRADE TABLE t", "UPGRADE TABLE"},
        {"DROP TABLE t", "DROP TABLE"},
        {"DROP INDEX t.i", "DROP INDEX"},
        {"RENAME TABLE t TO u", "RENAME TABLE"},
    };
    for (const auto& [script, name] : cases) {
        const auto error = PrepareError(FEngine, script);
        ASSERT_TRUE(error) << script;
        // The code is the execution error, not the parsing error, although the statement was not
        // run.
        EXPECT_EQ(error->ErrorCode(), CAIRN_SQLEXEC) << script;
        EXPECT_EQ(std::string(error->what()),
                  std::string("Cairn Engine Error # 11950 SQL execution error - ") + name + " statements are not supported")
            << script;
    }
}

TEST_F(StatementDispatch, KeepsTheStatementTextAndAFreshQueryPerPreparation)
{
    TQueryStatement statement(FEngine, TestDatabase);
    // The comments and blanks around the statement are cut from the kept text, and so is the line
    // break; what lies between its first and last word stays.
    statement.PrepareStatement("  /* lead */ EMPTY TABLE a -- tail\r\n", 1, 1);
    EXPECT_EQ(statement.DataQuery().FStatementText, "EMPTY TABLE a");
    statement.PrepareStatement("CREATE TABLE b (x INT)", 1, 1);
    EXPECT_EQ(statement.FStatementType, scCreateTable);
    // One column and no trace of the first statement show that the second preparation did not add
    // to the query object of the first.
    EXPECT_EQ(statement.DataQuery().FDefinition.Fields.size(), 1u);
    EXPECT_FALSE(statement.DataQuery().FOnlyIfExists);
    // A failed preparation leaves nothing behind, not even the columns it read.
    EXPECT_THROW(statement.PrepareStatement("CREATE TABLE c (x INT, y)", 1, 1), ECairnEngineError);
    // Zero is the code named UNKNOWN, so a failed preparation cannot be mistaken for the CREATE
    // TABLE prepared before it.
    EXPECT_EQ(statement.FStatementType, 0);
    EXPECT_EQ(statement.FTableName, "");
    EXPECT_TRUE(statement.DataQuery().FDefinition.Fields.empty());
    EXPECT_EQ(statement.DataQuery().FResultTableName, "");
    // The statement object itself outlives the exception.
    EXPECT_TRUE(TSafeObject::IsValid(&statement));
}

}  // namespace
}  // namespace cairn::test
