// cairn-sql's statements cut from input as it arrives: a statement comes out
// once its ';' has, wherever the input was cut (inside a name, a string, a
// comment or a character); ';' in quotes and comments ends nothing; places
// count across the whole input; a character outside ISO-8859-1 refuses only
// its statement, at its own place.

#include "StatementStream.h"

#include <gtest/gtest.h>

namespace cairnsql {
namespace {

struct TCut {
    std::string Text;
    std::uint32_t Line, Column;
    bool Fault;
};

// The statements in the order they came out, the input appended in pieces
// of Piece bytes, and the last taken at the end.
std::vector<TCut> Cut(const std::string& Input, std::size_t Piece, std::vector<std::size_t>* AfterBytes = nullptr)
{
    TStatementStream stream;
    std::vector<TCut> cuts;
    std::string input;
    for (std::size_t at = 0; at < Input.size(); at += Piece) {
        input += Input.substr(at, Piece);
        const std::size_t complete = CompleteUtf8Length(input);
        stream.Append(input.substr(0, complete));
        input.erase(0, complete);
        while (const auto statement = stream.Next(false)) {
            cuts.push_back({statement->Text, statement->Line, statement->Column, statement->Fault.has_value()});
            if (AfterBytes) AfterBytes->push_back(std::min(at + Piece, Input.size()));
        }
    }
    stream.Append(input);
    while (const auto statement = stream.Next(true))
        cuts.push_back({statement->Text, statement->Line, statement->Column, statement->Fault.has_value()});
    return cuts;
}

TEST(StatementStreamTest, StatementsComeOutAtTheirSemicolonWhereverTheInputIsCut)
{
    const std::string input = "EMPTY TABLE \"a;b\";\r\n-- x; y\n  EMPTY TABLE [c;d] /* ; */;;\n"
                              "EXPORT TABLE t TO x DELIMITER ';'; EMPTY TABLE caf\xC3\xA9;\nEMPTY TABLE last";
    const std::vector<TCut> whole = Cut(input, input.size());
    ASSERT_EQ(whole.size(), 5u);
    EXPECT_EQ(whole[0].Text, "EMPTY TABLE \"a;b\"");
    EXPECT_EQ(whole[1].Text, "\r\n-- x; y\n  EMPTY TABLE [c;d] /* ; */");
    EXPECT_EQ(whole[2].Text, "\nEXPORT TABLE t TO x DELIMITER ';'");
    EXPECT_EQ(whole[3].Text, " EMPTY TABLE caf\xE9");
    EXPECT_EQ(whole[4].Text, "\nEMPTY TABLE last");
    const std::pair<std::uint32_t, std::uint32_t> places[] = {{1, 1}, {3, 3}, {4, 1}, {4, 36}, {5, 1}};
    for (std::size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(std::make_pair(whole[i].Line, whole[i].Column), places[i]) << i;
        EXPECT_FALSE(whole[i].Fault);
    }
    for (std::size_t piece = 1; piece < input.size(); ++piece) {
        std::vector<std::size_t> after;
        const std::vector<TCut> cuts = Cut(input, piece, &after);
        ASSERT_EQ(cuts.size(), whole.size()) << piece;
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            EXPECT_EQ(cuts[i].Line, whole[i].Line) << piece;
            EXPECT_EQ(cuts[i].Column, whole[i].Column) << piece;
            // The same statement (every one starts with an E no comment holds).
            const auto real = [](const std::string& Text) { return Text.substr(Text.find('E'), 16); };
            EXPECT_EQ(real(cuts[i].Text), real(whole[i].Text)) << piece;
        }
        // The first statement comes out as soon as its ';' (byte 18) has come.
        ASSERT_FALSE(after.empty());
        EXPECT_LT(after[0], 18 + piece) << piece;
    }
}

TEST(StatementStreamTest, CharacterOutsideLatin1RefusesOnlyItsStatementAtItsPlace)
{
    const std::vector<TCut> cuts =
        Cut("EMPTY TABLE a; -- \xE2\x82\xAC in a comment\nEMPTY TABLE \xE2\x82\xAC;\nEMPTY TABLE b;", 7);
    ASSERT_EQ(cuts.size(), 3u);
    EXPECT_FALSE(cuts[0].Fault);
    EXPECT_TRUE(cuts[1].Fault);
    EXPECT_FALSE(cuts[2].Fault);
    EXPECT_EQ(cuts[2].Line, 3u);
    TStatementStream stream;
    stream.Append("EMPTY TABLE a;\n  EMPTY TABLE x\xE2\x82\xAC;");
    ASSERT_TRUE(stream.Next(false));
    const auto refused = stream.Next(false);
    ASSERT_TRUE(refused && refused->Fault);
    EXPECT_EQ(refused->Fault->Line, 2u);
    EXPECT_EQ(refused->Fault->Column, 16u);
}

TEST(StatementStreamTest, OpenUntilEndedAndDiscardKeepsThePlaces)
{
    TStatementStream stream;
    EXPECT_FALSE(stream.Open());
    stream.Append("  -- nothing yet\n");
    EXPECT_FALSE(stream.Open());
    stream.Append("EMPTY 'it''s;\n");
    EXPECT_TRUE(stream.Open());
    EXPECT_FALSE(stream.Next(false));
    stream.Discard();
    EXPECT_FALSE(stream.Open());
    stream.Append("EMPTY TABLE t;");
    const auto statement = stream.Next(false);
    ASSERT_TRUE(statement);
    EXPECT_EQ(statement->Line, 3u);
    EXPECT_EQ(statement->Number, 1u);
}

}  // namespace
}  // namespace cairnsql
