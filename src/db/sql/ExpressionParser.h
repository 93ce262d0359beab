#pragma once
// The lexer of one statement, with one token of look-ahead, and the parser of
// primary expressions and data types built on it.
//
// The parser works in place on its own NUL-terminated copy of the statement;
// positions are offsets into that copy. A token is copied only when its value
// is asked for. Lines and columns count from the position the statement had
// in its script (SetExpression), so errors point into the whole script.
//
// Every error raised here is an engine error with FErrorCode (11949), the
// database name, the message and the line and column; the message ends in
// " in " + FErrorContext.

#include "db/sql/ExpToken.h"
#include "db/sql/SqlErrorSource.h"
#include "db/sql/TokenKinds.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace cairn {

class TExpressionParser : public TSqlErrorSource {
public:
    using TSqlErrorSource::TSqlErrorSource;

    void SetExpression(std::string_view Text, std::uint32_t LineOffset, std::uint32_t ColumnOffset);

    // Skips blanks and comments and scans the next token; returns its kind.
    TTokenKind NextToken();
    TTokenKind Token() const { return FToken; }
    bool CheckToken(TTokenKind Kind) const { return FToken == Kind; }
    // An identifier equal to Word, comparing ASCII letters without case.
    bool CheckTokenSymbol(std::string_view Word) const;
    bool TokenIsSymbol() const;
    bool TokenIsString() const { return FToken == TokenString; }
    std::string TokenAsString() const;
    std::string TokenLiteralString() const;
    bool SkipToken(TTokenKind Kind);
    bool SkipTokenSymbol(std::string_view Word);
    void ErrorIfNotToken(TTokenKind Kind);
    void ErrorIfNotSkipToken(TTokenKind Kind);
    void ErrorIfNotSymbol(std::string_view Word);
    void ErrorIfNotSkipSymbol(std::string_view Word);

    void MarkStatement() { FStatementPtr = FTokenPtr; }
    void MarkExpression() { FExpressionPtr = FTokenPtr; }
    void MarkSaveToken();
    std::string StatementAsString() const;
    std::string ExpressionAsString() const;

    std::uint32_t TokenLine() const { return FCurLine; }
    std::uint32_t TokenColumn() const;
    std::uint32_t SaveTokenLine() const { return FCurSaveTokenLine; }
    std::uint32_t SaveTokenColumn() const;

    // Raise the parse error for the current token: "Missing x" at the end of
    // the text, else "Expected x but instead found <token>".
    [[noreturn]] void ErrorExpected(std::string_view What) const;
    // "Invalid expression <token> found  in ...".
    [[noreturn]] void ErrorInvalidExpression() const;

    // A type name and its dimensions into Token's FDataType, FSubType and
    // arguments. Without a type name: false when IgnoreMissing, else the error
    // expecting "SQL data type".
    bool ParseDataTypeExpression(TExpToken& Token, bool IgnoreMissing);
    // One name, literal, parameter, function call or parenthesised expression.
    std::unique_ptr<TExpToken> ParseExpression8();
    // A whole expression with its operators, loosest first: OR; AND; NOT;
    // the comparisons =, <>, !=, <, <=, >, >=, [NOT] LIKE, [NOT] IN (list),
    // [NOT] BETWEEN a AND b, IS [NOT] NULL; +, - and ||; * and /; then the
    // primary expressions. Operators are etUNARY, etBINARY, etCOMPARE or
    // etEXTBINARY tokens whose FValue is the operator in upper case and
    // whose arguments are the operands (an IN list is one etTUPLE).
    std::unique_ptr<TExpToken> ParseExpression();
    // The '?' parameters read since SetExpression.
    std::uint32_t ParameterCount() const { return FParameterCount; }

private:
    char At(std::size_t Pos) const { return FExpression[Pos]; }
    bool AtTextEnd(std::size_t Pos) const { return Pos + 1 >= FExpression.size(); }
    void PassLineBreak();
    void SkipBlanksAndComments();
    void ScanQuoted(char Close, TTokenKind Kind);
    void ScanNumber();
    [[noreturn]] void ErrorMissingAt(char What, std::uint32_t Line, std::uint32_t Column) const;
    std::unique_ptr<TExpToken> NewToken(TExpTokenType Type) const;
    std::unique_ptr<TExpToken> ParseName();
    std::unique_ptr<TExpToken> ParseConstant();
    std::unique_ptr<TExpToken> ParseFunction();
    std::unique_ptr<TExpToken> ParseNested();
    std::unique_ptr<TExpToken> ParseArgument();
    std::unique_ptr<TExpToken> ParseOperand(int Level);
    std::unique_ptr<TExpToken> ParseComparison();
    std::unique_ptr<TExpToken> ParseExtendedComparison(std::unique_ptr<TExpToken> Left);
    std::unique_ptr<TExpToken> ParseSpecialArguments(std::unique_ptr<TExpToken> Function);
    std::unique_ptr<TExpToken> ParseCase(std::unique_ptr<TExpToken> Case);
    std::unique_ptr<TExpToken> Operator(TExpTokenType Type, std::string Name, std::uint32_t Line,
                                        std::uint32_t Column, std::unique_ptr<TExpToken> Left,
                                        std::unique_ptr<TExpToken> Right) const;

    std::string FExpression = std::string(1, '\0');
    std::size_t FPtr = 0;
    std::size_t FTokenPtr = 0;
    std::size_t FSaveTokenPtr = 0;
    TTokenKind FToken = TokenEnd;
    std::size_t FStringPtr = 0;
    std::size_t FStatementPtr = 0;
    std::size_t FExpressionPtr = 0;
    std::size_t FLastPtr = 0;
    std::uint32_t FCurLine = 1;
    std::size_t FLinePtr = 0;
    std::uint32_t FCurSaveTokenLine = 1;
    std::size_t FSaveLinePtr = 0;
    std::uint32_t FColumnOffset = 1;
    std::uint32_t FSaveColumnOffset = 1;
    std::uint32_t FParameterCount = 0;
    int FNesting = 0;  // of parenthesised and signed expressions, bounded
};

}  // namespace cairn
