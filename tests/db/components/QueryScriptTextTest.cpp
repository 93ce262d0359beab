// The query component on scripts in text beyond ASCII, as the application
// hands them over (UTF-8 lines): columns count characters, as cairn-sql
// counts them, and a character the engine's ISO-8859-1 lacks refuses the
// script, naming its place, before any statement runs.
#include "ComponentFixture.h"

#include "db/engine/core/CairnEngineError.h"

#include <cstdio>

namespace cairn::testing {
namespace {

struct TPlace {
    std::uint32_t Line = 0, Column = 0;
    std::string Text;
};

class QueryScriptText : public ComponentTest {
protected:
    QueryScriptText() { Query.SetDatabaseName(FFolder.Path()); }

    TPlace ErrorOf(const std::vector<std::string>& Lines)
    {
        Query.SetSQL(Lines);
        try {
            Query.ExecSQL();
        } catch (const ECairnEngineError& Error) {
            EXPECT_EQ(Error.ErrorCode(), 11949);
            return {Error.Line(), Error.Column(), Error.what()};
        }
        ADD_FAILURE() << "the script ran";
        return {};
    }

    // cairn-sql's message on the same lines.
    std::string SqlToolError(const std::vector<std::string>& Lines) const
    {
        const std::string Script = FFolder.File("script.sql");
        FILE* File = std::fopen(Script.c_str(), "wb");
        for (const std::string& Line : Lines) std::fputs((Line + "\r\n").c_str(), File);
        std::fclose(File);
        return RunTool(CAIRN_SQL_PATH, "'" + FFolder.Path() + "' '" + Script + "'").Out;
    }

    TCairnQuery Query;
};

TEST_F(QueryScriptText, ColumnsCountCharactersAsCairnSqlDoes)
{
    const std::vector<std::string> Lines = {"CREATE TABLE \"\xC3\xA9\xC3\xA9\xC3\xA9\" (x INTEGER, y NOSUCHTYPE)"};
    const TPlace Place = ErrorOf(Lines);
    EXPECT_EQ(Place.Line, 1u);
    EXPECT_EQ(Place.Column, 34u);
    EXPECT_NE(SqlToolError(Lines).find("at line 1, column 34"), std::string::npos) << SqlToolError(Lines);
}

TEST_F(QueryScriptText, ANameOutsideLatin1IsRefusedBeforeAnyStatementRuns)
{
    // Both names would be "a?": the second CREATE would find the first's table.
    const TPlace Place = ErrorOf({"CREATE TABLE \"a\xE2\x82\xAC\" (x INTEGER); -- \xE2\x9C\x93",
                                  "CREATE TABLE \"a\xE2\x9C\x93\" (x INTEGER)"});
    EXPECT_EQ(Place.Line, 1u);
    EXPECT_EQ(Place.Column, 16u);
    EXPECT_NE(Place.Text.find("Character U+20AC has no ISO-8859-1 form"), std::string::npos) << Place.Text;
    EXPECT_FALSE(std::filesystem::exists(FFolder.File("a?.dat")));

    // In a comment the same text is no obstacle; parameters keep their names.
    Query.SetSQL({"CREATE TABLE \"caf\xC3\xA9\" (x INTEGER) -- \xE2\x9C\x93"});
    Query.ExecSQL();
    EXPECT_TRUE(std::filesystem::exists(FFolder.File("caf\xE9.dat")));
    Query.SetSQL({"EXPORT TABLE t TO :\"f\xC3\xA9\""});
    EXPECT_EQ(Query.ParamNames(), std::vector<std::string>{"f\xC3\xA9"});
}

}  // namespace
}  // namespace cairn::testing
