// Primary expressions: names, literals, parameters, function calls and
// parenthesised expressions.
#include "db/sql/ExpressionParser.h"

#include "db/engine/cairneng.h"
#include "db/sql/FunctionNames.h"
#include "platform/Platform.h"

#include <charconv>
#include <limits>

namespace cairn {

using harrowmark::platform::TrimBlanks;
using harrowmark::platform::UpperText;

namespace {

// Deep enough for any hand-written statement, shallow enough for the stack.
constexpr int MaxNesting = 200;

// INTEGER when the digits fit 32 bits, LARGEINT when they fit 64, else FLOAT.
std::uint8_t IntegerLiteralType(std::string_view Digits)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), value);
    // Digits beyond 64 bits set the error code, and leftover characters leave end short; both make
    // the literal a float.
    if (ec != std::errc() || end != Digits.data() + Digits.size()) return TypeFloat;
    // 2147483647 is still an INTEGER, and 2147483648 becomes a LARGEINT.
    return value <= std::numeric_limits<std::int32_t>::max() ? TypeInteger : TypeLargeInt;
}

}  // namespace

bool TExpToken::IsIntegerConstant() const
{
    return FTokenType == TExpTokenType::etCONST && !FIsParameter &&
           (FDataType == TypeInteger || FDataType == TypeLargeInt);
}

// Takes the literal and position from the current token, so it must be called before NextToken
// moves on.
std::unique_ptr<TExpToken> TExpressionParser::NewToken(TExpTokenType Type) const
{
    auto token = std::make_unique<TExpToken>();
    token->FTokenType = Type;
    token->FTokenLiteral = TokenLiteralString();
    token->FLine = FCurLine;
    token->FColumn = TokenColumn();
    return token;
}

// Chooses the parse method by the current token. On success each branch leaves the parser on the
// first token after the expression, which lets callers look for ',' or ')' next.
std::unique_ptr<TExpToken> TExpressionParser::ParseExpression8()
{
    switch (FToken) {
    case TokenIdentifier:
        // Bare identifiers alone are compared with the function names, so a quoted or bracketed
        // Count is read as a column.
        if (IsFunctionName(TokenLiteralString())) return ParseFunction();
        return ParseName();
    case TokenBracketName:
    case TokenQuotedName:
        return ParseName();
    case TokenString:
    case TokenCharConst:
    case TokenInteger:
    case TokenReal:
        return ParseConstant();
    case '?': {
        auto token = NewToken(TExpTokenType::etCONST);
        // The value is not known while parsing, so the token is marked null and carries no text or
        // data type of its own.
        token->FIsParameter = token->FIsNull = true;
        ++FParameterCount;
        NextToken();
        return token;
    }
    case '(':
    case '+':
    case '-':
        return ParseNested();
    case TokenEnd:
        ErrorExpected("expression");
    default:
        ErrorInvalidExpression();
    }
}

// A column reference, possibly qualified by a table name.
std::unique_ptr<TExpToken> TExpressionParser::ParseName()
{
    auto token = NewToken(TExpTokenType::etFIELD);
    token->FFieldName = std::string(TrimBlanks(TokenAsString()));
    NextToken();
    if (CheckToken('.')) {
        NextToken();
        if (!TokenIsSymbol()) ErrorExpected("column name");
        // The dot shows that the first name was the table, so it moves over and the second name
        // takes its place. The literal is rebuilt around the dot: Orders . Id gives Orders.Id.
        token->FTableName = std::move(token->FFieldName);
        token->FFieldName = std::string(TrimBlanks(TokenAsString()));
        token->FTokenLiteral += "." + TokenLiteralString();
        NextToken();
    }
    return token;
}

std::unique_ptr<TExpToken> TExpressionParser::ParseConstant()
{
    auto token = NewToken(TExpTokenType::etCONST);
    switch (FToken) {
    case TokenString:
        token->FValue = TokenAsString();
        token->FDataType = TypeChar;
        break;
    case TokenCharConst: {
        // The value of #9 is the character with code 9.
        const std::string digits = token->FTokenLiteral.substr(1);
        int code = -1;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
        // A lone '#' has no digits, and #300 lies outside one byte; both are refused.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || code > 255)
            ErrorInvalidExpression();
        // Built with an explicit count, so #0 gives a string of one zero character rather than an
        // empty one.
        token->FValue = std::string(1, static_cast<char>(code));
        token->FDataType = TypeChar;
        break;
    }
    case TokenInteger:
        token->FValue = token->FTokenLiteral;
        // The value stays as the written digits; the type alone records which range they fit.
        token->FDataType = IntegerLiteralType(token->FValue);
        break;
    default:
        token->FValue = token->FTokenLiteral;
        token->FDataType = TypeFloat;
        break;
    }
    // The size is that of the stored text: the decoded string for characters, the number of
    // written characters for a number.
    token->FDataSize = static_cast<std::int32_t>(token->FValue.size());
    NextToken();
    return token;
}

// Functions and the named constants. A function name without an argument
// list still reads as a function, so that a column named Count is refused
// for what it is rather than for a missing parenthesis.
std::unique_ptr<TExpToken> TExpressionParser::ParseFunction()
{
    const std::string name = TokenLiteralString();
    auto token = NewToken(TExpTokenType::etFUNC);
    if (IsConstantName(name)) {
        const std::string upper = UpperText(name);
        if (upper == "NULL") {
            token->FTokenType = TExpTokenType::etNULL;
            token->FIsNull = true;
        } else if (upper == "TRUE" || upper == "FALSE") {
            token->FTokenType = TExpTokenType::etCONST;
            token->FDataType = TypeBoolean;
            token->FValue = upper;
        }
        NextToken();
        return token;
    }
    const std::string upper = UpperText(name);
    NextToken();
    if (upper == "CASE") return ParseCase(std::move(token));
    if (!SkipToken('(')) return token;
    if (upper == "CAST" || upper == "EXTRACT") return ParseSpecialArguments(std::move(token));
    const bool aggregate = upper == "COUNT" || upper == "SUM" || upper == "AVG" || upper == "MIN" || upper == "MAX";
    if (aggregate && SkipTokenSymbol("DISTINCT")) {
        // The aggregate of the distinct values only: one argument, never *.
        token->FValue = "DISTINCT";
        token->FArgumentExpTokens.push_back(ParseArgument());
        ErrorIfNotSkipToken(')');
        return token;
    }
    if (upper == "COUNT" && CheckToken('*')) {
        // COUNT(*): every row, whatever its values.
        auto all = NewToken(TExpTokenType::etFIELD);
        all->FFieldName.push_back('*');
        NextToken();
        token->FArgumentExpTokens.push_back(std::move(all));
        ErrorIfNotSkipToken(')');
        return token;
    }
    if (!SkipToken(')')) {
        do token->FArgumentExpTokens.push_back(ParseArgument());
        while (SkipToken(','));
        ErrorIfNotSkipToken(')');
    }
    return token;
}

std::unique_ptr<TExpToken> TExpressionParser::ParseArgument()
{
    if (++FNesting > MaxNesting) Error("Expression nested too deeply", FCurLine, TokenColumn());
    auto token = ParseExpression();
    --FNesting;
    return token;
}

// '(' expression ')' is the expression itself; a sign makes a unary node.
std::unique_ptr<TExpToken> TExpressionParser::ParseNested()
{
    const TTokenKind opening = FToken;
    auto unary = NewToken(TExpTokenType::etUNARY);
    NextToken();
    if (opening != '(') {
        // A sign binds to the primary expression after it: -a * b is (-a) * b.
        if (++FNesting > MaxNesting) Error("Expression nested too deeply", FCurLine, TokenColumn());
        unary->FValue = unary->FTokenLiteral;
        unary->FArgumentExpTokens.push_back(ParseExpression8());
        --FNesting;
        return unary;
    }
    auto inner = ParseArgument();
    if (opening == '(') {
        ErrorIfNotSkipToken(')');
        return inner;
    }
    unary->FArgumentExpTokens.push_back(std::move(inner));
    return unary;
}

}  // namespace cairn
