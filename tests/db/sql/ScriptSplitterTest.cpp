// Cutting scripts into statements.

#include "SqlTestSupport.h"

namespace cairn::test {
namespace {

struct TSplitCase {
    const char* Script;
    std::vector<TScriptStatement> Statements;  // what a run would prepare
};

TEST(ScriptSplitter, CutsScriptsAtSemicolonsOutsideQuotesAndComments)
{
    const TSplitCase cases[] = {
        {"EMPTY TABLE a", {{"EMPTY TABLE a", 1, 1}}},
        {"EMPTY TABLE a;EMPTY TABLE b", {{"EMPTY TABLE a", 1, 1}, {"EMPTY TABLE b", 1, 15}}},
        // Quoted runs, names and comments keep ';' and ':' as they are.
        {"X 'a;b:c' \"d;e:f\" [g;h:i] -- j;k:l\r\nY /* m;n:o */ Z",
         {{"X 'a;b:c' \"d;e:f\" [g;h:i] -- j;k:l\r\nY /* m;n:o */ Z", 1, 1}}},
        {"X 'it''s;' ; Y \"a\"\";\"", {{"X 'it''s;'  ", 1, 1}, {"Y \"a\"\";\"", 1, 14}}},
        // Blanks and comments after ';' belong to the statement before, so
        // the next one starts at its first real character.
        {"A;  \r\n\r\n  /* c */ B", {{"A  \r\n\r\n  /* c */ ", 1, 1}, {"B", 3, 11}}},
        {"A;\nB;\rC;\r\nD", {{"A\n", 1, 1}, {"B\r", 2, 1}, {"C\r\n", 3, 1}, {"D", 4, 1}}},
        // An empty statement is passed over, never the end of the script; a
        // ';' followed only by a comment ends it.
        {"A;;B", {{"A", 1, 1}, {"B", 1, 4}}},
        {";  ; -- none\r\n;A", {{"A", 2, 2}}},
        {"A; /* c */ ;\r\n\r\n;B", {{"A /* c */ ", 1, 1}, {"B", 3, 2}}},
        {"A; -- done", {{"A -- done", 1, 1}}},
        {"A; /* done */", {{"A /* done */", 1, 1}}},
        // An unterminated quote or comment runs to the end of the script.
        {"A 'b;c", {{"A 'b;c", 1, 1}}},
        {"A /* b;c", {{"A /* b;c", 1, 1}}},
        {"", {}},
    };
    for (const TSplitCase& c : cases) {
        const auto statements = SplitScript(c.Script);
        ASSERT_EQ(statements.size(), c.Statements.size()) << c.Script;
        for (std::size_t i = 0; i < statements.size(); ++i) {
            EXPECT_EQ(statements[i].Text, c.Statements[i].Text) << c.Script;
            EXPECT_EQ(statements[i].Line, c.Statements[i].Line) << c.Script;
            EXPECT_EQ(statements[i].Column, c.Statements[i].Column) << c.Script;
        }
    }
}

TEST(ScriptSplitter, CountsLineBreaksInsideQuotedRunsForTheNextStatement)
{
    const auto statements = SplitScript("A 'x\r\ny';\r\nB");
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(statements[1].Line, 3u);
    EXPECT_EQ(statements[1].Column, 1u);
}

TEST(ScriptSplitter, TurnsParametersIntoQuestionMarksAtTheirOriginalPlaces)
{
    struct Case {
        const char* Script;
        const char* Text;
        std::vector<std::string> Names;
    } cases[] = {
        {"a = :p1 AND b = :p2", "a = ?   AND b = ?  ", {"p1", "p2"}},
        {"x(:\"my \"\"name\"\"\", :[other one])", "x(?             , ?           )", {"my \"name\"", "other one"}},
        {"a :$x@1! b", "a ?      b", {"$x@1!"}},
        {"a : b", "a ? b", {}},  // an empty name still becomes '?', but is no parameter
        {"a ':x' \"b:y\" [c:z] -- :w", "a ':x' \"b:y\" [c:z] -- :w", {}},
        {"a :\"x\r\ny\" b", "a ?  \r\n   b", {"x\r\ny"}},
    };
    for (const auto& c : cases) {
        TSQLScanState state;
        std::vector<std::string> names{"left over"};
        EXPECT_EQ(ExtractNextStatement(c.Script, state, true, names), c.Text) << c.Script;
        EXPECT_EQ(names, c.Names) << c.Script;
    }
    // Without collecting, the names are not touched but '?' is still written.
    TSQLScanState state;
    std::vector<std::string> untouched{"kept"};
    EXPECT_EQ(ExtractNextStatement("a :b", state, false, untouched), "a ? ");
    EXPECT_EQ(untouched, std::vector<std::string>{"kept"});
}

TEST(ScriptSplitter, TokensAfterAParameterKeepTheirScriptColumns)
{
    TDataEngine engine;
    const std::string_view script = "EMPTY TABLE a; x :long_name y\r\n :p z";
    TSQLScanState state;
    std::vector<std::string> names;
    ExtractNextStatement(script, state, true, names);
    const std::string text = ExtractNextStatement(script, state, true, names);
    TExpressionParser parser(engine);
    parser.SetExpression(text, state.LastLine, state.LastColumn);
    const std::pair<std::string, std::pair<int, int>> expected[] = {
        {"x", {1, 16}},
        {"?", {1, 18}},
        {"y", {1, 29}},
        {"?", {2, 2}},
        {"z", {2, 5}},
    };
    for (const auto& [literal, position] : expected) {
        parser.NextToken();
        EXPECT_EQ(parser.TokenLiteralString(), literal);
        EXPECT_EQ(parser.TokenLine(), static_cast<std::uint32_t>(position.first)) << literal;
        EXPECT_EQ(parser.TokenColumn(), static_cast<std::uint32_t>(position.second)) << literal;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"long_name", "p"}));
}

}  // namespace
}  // namespace cairn::test
