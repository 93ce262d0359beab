// Scanning tokens: kinds, values, positions and the errors of the lexer.

#include "SqlTestSupport.h"

namespace cairn::test {
namespace {

// Feeds short texts to TExpressionParser and compares what it reports with results counted by
// hand. Scan sets a text with its starting line and column, then calls NextToken until TokenEnd,
// copying each token before the next call moves on; ExpectTokens checks such a list for a text
// starting at 1, 1. The tests of keywords and of expected tokens drive the parser directly.
// Columns count bytes from 1, and a scanning error leaves Scan as an ECairnEngineError with its
// own position.
struct TTokenSeen {
    TTokenKind Kind;
    std::string Literal;
    std::string Value;
    std::uint32_t Line;
    std::uint32_t Column;
};

std::vector<TTokenSeen> Scan(TDataEngine& Engine, std::string_view Text, std::uint32_t Line = 1, std::uint32_t Column = 1)
{
    TExpressionParser parser(Engine);
    parser.SetExpression(Text, Line, Column);
    std::vector<TTokenSeen> tokens;
    while (parser.NextToken() != TokenEnd)
        tokens.push_back({parser.Token(), parser.TokenLiteralString(), parser.TokenAsString(), parser.TokenLine(),
                          parser.TokenColumn()});
    return tokens;
}

void ExpectTokens(TDataEngine& Engine, std::string_view Text, const std::vector<TTokenSeen>& Expected)
{
    const auto tokens = Scan(Engine, Text);
    // Fatal, since the loop below indexes Expected by the positions of tokens. It leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(tokens.size(), Expected.size()) << Text;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].Kind, Expected[i].Kind) << Text << " #" << i;
        EXPECT_EQ(tokens[i].Literal, Expected[i].Literal) << Text << " #" << i;
        EXPECT_EQ(tokens[i].Value, Expected[i].Value) << Text << " #" << i;
        EXPECT_EQ(tokens[i].Line, Expected[i].Line) << Text << " #" << i;
        EXPECT_EQ(tokens[i].Column, Expected[i].Column) << Text << " #" << i;
    }
}

TEST(Lexer, ClassifiesTokens)
{
    TDataEngine engine;
    // A sign is a token of its own unless it belongs to an exponent: 1e+9+1 gives 1e+9, + and 1. A
    // number ends where letters begin, so 12abc is 12 at column 12 and abc at column 14.
    ExpectTokens(engine, "1-2 1.5e-3 12abc .5 1e+9+1", {
                                                           {TokenInteger, "1", "1", 1, 1},
                                                           {'-', "-", "-", 1, 2},
                                                           {TokenInteger, "2", "2", 1, 3},
                                                           {TokenReal, "1.5e-3", "1.5e-3", 1, 5},
                                                           {TokenInteger, "12", "12", 1, 12},
                                                           {TokenIdentifier, "abc", "abc", 1, 14},
                                                           {TokenReal, ".5", ".5", 1, 18},
                                                           {TokenReal, "1e+9", "1e+9", 1, 21},
                                                           {'+', "+", "+", 1, 25},
                                                           {TokenInteger, "1", "1", 1, 26},
                                                       });
    // Byte E9 can begin and continue an identifier, while FF is a token by itself. Its kind must
    // be 255, so the byte may not be sign-extended on the way. A # without digits is still a
    // TokenCharConst.
    ExpectTokens(engine, "_a1$@! \xE9t\xE9 #9 # \xFF?", {
                                                            {TokenIdentifier, "_a1$@!", "_a1$@!", 1, 1},
                                                            {TokenIdentifier, "\xE9t\xE9", "\xE9t\xE9", 1, 8},
                                                            {TokenCharConst, "#9", "#9", 1, 12},
                                                            {TokenCharConst, "#", "#", 1, 15},
                                                            {0xFF, "\xFF", "\xFF", 1, 17},
                                                            {'?', "?", "?", 1, 18},
                                                        });
}

TEST(Lexer, CollapsesDoubledQuotesByKind)
{
    TDataEngine engine;
    // In a string only the doubled single quote shrinks; names in double quotes or brackets shrink
    // both sorts, so e''f""g becomes e'f"g. The literal keeps its delimiters and doubled quotes.
    ExpectTokens(engine, R"('It''s' 'say ""hi""' "a""b" "c''d" [e''f""g] '')", {
                                                                                   {TokenString, "'It''s'", "It's", 1, 1},
                                                                                   {TokenString, R"('say ""hi""')", R"(say ""hi"")", 1, 9},  // double quotes stay doubled in data
                                                                                   {TokenQuotedName, R"("a""b")", R"(a"b)", 1, 22},
                                                                                   {TokenQuotedName, R"("c''d")", "c'd", 1, 29},
                                                                                   {TokenBracketName, R"([e''f""g])", R"(e'f"g)", 1, 36},
                                                                                   {TokenString, "''", "", 1, 46},
                                                                               });
}

TEST(Lexer, CountsLinesAcrossBlanksAndCommentsFromTheStatementsPosition)
{
    TDataEngine engine;
    const auto tokens = Scan(engine, "  a -- x 'y\r\n/* one\rtwo\n*/ b\r\n\r\n\tc", 7, 12);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(std::make_pair(tokens[0].Line, tokens[0].Column), std::make_pair(7u, 14u));
    EXPECT_EQ(std::make_pair(tokens[1].Line, tokens[1].Column), std::make_pair(10u, 4u));
    EXPECT_EQ(std::make_pair(tokens[2].Line, tokens[2].Column), std::make_pair(12u, 2u));
}

TEST(Lexer, KeywordsCompareAsciiLettersOnly)
{
    TDataEngine engine;
    TExpressionParser parser(engine);
    parser.SetExpression("cReAtE [CREATE] \"CREATE\" CREAT\xC9 'TABLE'", 1, 1);
    parser.NextToken();
    EXPECT_TRUE(parser.CheckTokenSymbol("CREATE"));
    EXPECT_FALSE(parser.CheckTokenSymbol("CREAT"));
    // Brackets or quotes make a keyword a plain name, and byte C9 does not pass for an E. The
    // fourth token is the string 'TABLE', which the check after the loop relies on.
    for (int i = 0; i < 4; ++i) {
        parser.NextToken();
        EXPECT_FALSE(parser.CheckTokenSymbol("CREATE")) << parser.TokenLiteralString();
        EXPECT_FALSE(parser.CheckTokenSymbol("TABLE")) << parser.TokenLiteralString();
    }
    EXPECT_TRUE(parser.TokenIsString());
}

TEST(Lexer, UnterminatedRunsAreReportedWhereTheyBegin)
{
    TDataEngine engine;
    struct Case {
        const char* Text;
        const char* Message;
        std::uint32_t Line, Column;
    } cases[] = {
        {"x 'abc", "Missing ' in SQL statement", 1, 3},
        // The closing quote on the next line does not count.
        {"x\n  'abc\r\n'", "Missing ' in SQL statement", 2, 3},
        {"\"abc\nd\"", "Missing \" in SQL statement", 1, 1},
        {"a [abc", "Missing ] in SQL statement", 1, 3},
        {"a\n /* abc\n", "Missing / in SQL statement", 2, 2},
    };
    for (const auto& c : cases) {
        try {
            Scan(engine, c.Text);
            ADD_FAILURE() << c.Text;
        } catch (const ECairnEngineError& e) {
            EXPECT_EQ(e.ErrorCode(), CAIRN_SQLPARSE);
            EXPECT_EQ(e.Message(), c.Message) << c.Text;
            EXPECT_EQ(e.Line(), c.Line) << c.Text;
            EXPECT_EQ(e.Column(), c.Column) << c.Text;
        }
    }
    // A NUL inside the text would end the statement early: it is refused.
    try {
        // The length is given because a view made from the bare literal would stop at the NUL.
        Scan(engine, std::string_view("a \0 b", 5));
        ADD_FAILURE();
    } catch (const ECairnEngineError& e) {
        EXPECT_EQ(e.Message(), "Invalid expression #0 found  in SQL statement");
        EXPECT_EQ(e.Column(), 3u);
    }
}

TEST(Lexer, MissingAndUnexpectedTokensNameWhatWasFound)
{
    TDataEngine engine;
    TExpressionParser parser(engine);
    parser.FErrorDBName = "Logs";
    parser.FErrorContext = "EMPTY TABLE SQL statement";
    parser.SetExpression("abc", 3, 5);
    parser.NextToken();
    try {
        parser.ErrorIfNotToken(')');
        ADD_FAILURE();
    } catch (const ECairnEngineError& e) {
        EXPECT_STREQ(e.what(), "Cairn Engine Error # 11949 SQL parsing error - Expected ) but instead found abc in "
                               "EMPTY TABLE SQL statement at line 3, column 5");
        EXPECT_EQ(e.DatabaseName(), "Logs");
    }
    parser.NextToken();
    try {
        parser.ErrorIfNotSymbol("KEY");
        ADD_FAILURE();
    } catch (const ECairnEngineError& e) {
        // At the end of the text there is no token to quote, so only the missing word is named.
        // The end lies just past abc: 5 + 3 = column 8.
        EXPECT_EQ(e.Message(), "Missing KEY in EMPTY TABLE SQL statement");
        EXPECT_EQ(e.Column(), 8u);
    }
}

}  // namespace
}  // namespace cairn::test
