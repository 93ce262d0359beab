// Expressions with operators, parsed by precedence on top of the primary
// expressions.
#include "db/sql/ExpressionParser.h"

#include "platform/Platform.h"

namespace cairn {

using harrowmark::platform::UpperText;

namespace {

// Ordered from the loosest binding to the tightest. ParseOperand reaches the next tighter level
// with Level + 1, so the order of these values is the precedence of the operators.
enum TLevel { lvOr,
              lvAnd,
              lvNot,
              lvComparison,
              lvAdditive,
              lvMultiplicative,
              lvPrimary };

// Bounds the recursion on chains such as NOT NOT NOT x, which would otherwise use stack for every
// NOT.
constexpr int MaxOperandNesting = 200;

}  // namespace

// A null operand is left out instead of being stored, so the number of arguments shows how many
// operands the operator has. Name is copied into FTokenLiteral before it is moved into FValue, and
// that order has to stay.
std::unique_ptr<TExpToken> TExpressionParser::Operator(TExpTokenType Type, std::string Name, std::uint32_t Line,
                                                       std::uint32_t Column, std::unique_ptr<TExpToken> Left,
                                                       std::unique_ptr<TExpToken> Right) const
{
    auto token = std::make_unique<TExpToken>();
    token->FTokenType = Type;
    token->FTokenLiteral = Name;
    token->FValue = std::move(Name);
    token->FLine = Line;
    token->FColumn = Column;
    if (Left) token->FArgumentExpTokens.push_back(std::move(Left));
    if (Right) token->FArgumentExpTokens.push_back(std::move(Right));
    return token;
}

std::unique_ptr<TExpToken> TExpressionParser::ParseExpression()
{
    return ParseOperand(lvOr);
}

// Climbs the precedence levels recursively. NOT and comparisons have their own branches, while OR,
// AND, additive and multiplicative operators share the loop below.
std::unique_ptr<TExpToken> TExpressionParser::ParseOperand(int Level)
{
    if (Level == lvPrimary) return ParseExpression8();
    if (Level == lvComparison) return ParseComparison();
    if (Level == lvNot) {
        if (!CheckTokenSymbol("NOT")) return ParseOperand(lvComparison);
        // The position is taken before NextToken, so that the new token points at the operator and
        // not at its operand.
        const std::uint32_t line = FCurLine, column = TokenColumn();
        NextToken();
        if (++FNesting > MaxOperandNesting) Error("Expression nested too deeply", FCurLine, TokenColumn());
        // Parsing the operand at the same level allows a repeated NOT. As comparisons bind
        // tighter, NOT a = b becomes NOT (a = b).
        auto operand = ParseOperand(lvNot);
        --FNesting;
        return Operator(TExpTokenType::etUNARY, "NOT", line, column, std::move(operand), nullptr);
    }
    auto left = ParseOperand(Level + 1);
    for (;;) {
        const std::uint32_t line = FCurLine, column = TokenColumn();
        std::string_view name;
        if (Level == lvOr && CheckTokenSymbol("OR")) name = "OR";
        else if (Level == lvAnd && CheckTokenSymbol("AND")) name = "AND";
        else if (Level == lvAdditive && CheckToken('+')) name = "+";
        else if (Level == lvAdditive && CheckToken('-')) name = "-";
        else if (Level == lvAdditive && CheckToken('|')) name = "||";
        else if (Level == lvMultiplicative && CheckToken('*')) name = "*";
        else if (Level == lvMultiplicative && CheckToken('/')) name = "/";
        else return left;
        NextToken();
        // Only the first bar has been seen when the name is chosen, so the second is required here
        // and a single '|' is an error.
        if (name == "||") ErrorIfNotSkipToken('|');
        // The right operand is parsed one level tighter and the result becomes the new left side,
        // which groups from the left: a - b - c becomes (a - b) - c. Parsing it at the same level
        // would give a - (b - c).
        auto right = ParseOperand(Level + 1);
        left = Operator(TExpTokenType::etBINARY, std::string(name), line, column, std::move(left), std::move(right));
    }
}

// Takes at most one comparison and does not loop, so in a = b = c the second '=' is left unread
// for the caller. Both sides are parsed at the additive level, which makes a + 1 < b * 2 compare
// the two results.
std::unique_ptr<TExpToken> TExpressionParser::ParseComparison()
{
    auto left = ParseOperand(lvAdditive);
    const std::uint32_t line = FCurLine, column = TokenColumn();
    std::string_view name;
    if (SkipToken('=')) {
        name = "=";
    } else if (SkipToken('<')) {
        name = SkipToken('>') ? "<>" : (SkipToken('=') ? "<=" : "<");
    } else if (SkipToken('>')) {
        name = SkipToken('=') ? ">=" : ">";
    } else if (SkipToken('!')) {
        ErrorIfNotSkipToken('=');
        // The != spelling is stored as <>, so later code has only one name for inequality.
        name = "<>";
    } else {
        return ParseExtendedComparison(std::move(left));
    }
    auto right = ParseOperand(lvAdditive);
    return Operator(TExpTokenType::etCOMPARE, std::string(name), line, column, std::move(left), std::move(right));
}

// IS [NOT] NULL, [NOT] LIKE, [NOT] IN, [NOT] BETWEEN.
std::unique_ptr<TExpToken> TExpressionParser::ParseExtendedComparison(std::unique_ptr<TExpToken> Left)
{
    const std::uint32_t line = FCurLine, column = TokenColumn();
    if (SkipTokenSymbol("IS")) {
        const bool negated = SkipTokenSymbol("NOT");
        ErrorIfNotSkipSymbol("NULL");
        return Operator(TExpTokenType::etEXTBINARY, negated ? "IS NOT NULL" : "IS NULL", line, column,
                        std::move(Left), nullptr);
    }
    const bool negated = CheckTokenSymbol("NOT");
    if (negated) {
        NextToken();
        // Once NOT has been consumed here it must belong to one of these three operators, so
        // anything else is an error and not the end of the expression.
        if (!CheckTokenSymbol("LIKE") && !CheckTokenSymbol("IN") && !CheckTokenSymbol("BETWEEN"))
            ErrorExpected("LIKE, IN, or BETWEEN");
    }
    const std::string prefix = negated ? "NOT " : "";
    if (SkipTokenSymbol("LIKE")) {
        auto pattern = ParseOperand(lvAdditive);
        auto token = Operator(TExpTokenType::etEXTBINARY, prefix + "LIKE", line, column, std::move(Left),
                              std::move(pattern));
        // The escape becomes a third argument, present only when it was written.
        if (SkipTokenSymbol("ESCAPE")) token->FArgumentExpTokens.push_back(ParseOperand(lvAdditive));
        return token;
    }
    if (SkipTokenSymbol("IN")) {
        // The tuple is created before the parenthesis is skipped, so that it carries the position
        // of the '('.
        auto list = Operator(TExpTokenType::etTUPLE, "(", FCurLine, TokenColumn(), nullptr, nullptr);
        ErrorIfNotSkipToken('(');
        // The first entry is parsed before any comma is looked for, so the list is never taken as
        // empty.
        do list->FArgumentExpTokens.push_back(ParseArgument());
        while (SkipToken(','));
        ErrorIfNotSkipToken(')');
        return Operator(TExpTokenType::etEXTBINARY, prefix + "IN", line, column, std::move(Left), std::move(list));
    }
    if (SkipTokenSymbol("BETWEEN")) {
        // Both bounds are parsed at the additive level, which does not consume AND. In x BETWEEN 1
        // AND 5 AND y, the first AND separates the bounds and the second is left for the lvAnd
        // loop.
        auto low = ParseOperand(lvAdditive);
        ErrorIfNotSkipSymbol("AND");
        auto high = ParseOperand(lvAdditive);
        auto token = Operator(TExpTokenType::etEXTBINARY, prefix + "BETWEEN", line, column, std::move(Left),
                              std::move(low));
        token->FArgumentExpTokens.push_back(std::move(high));
        return token;
    }
    // With no operator present the operand goes back unchanged, which is how a plain a + 1 passes
    // through the comparison level.
    return Left;
}

// CAST(value AS type) and EXTRACT(part FROM value): the value first, then
// the type (a data-type token) or the part (an etFIELD token naming it).
std::unique_ptr<TExpToken> TExpressionParser::ParseSpecialArguments(std::unique_ptr<TExpToken> Function)
{
    // The opening parenthesis must already have been consumed, as only the closing one is read
    // here. Any function other than CAST takes the EXTRACT branch.
    if (UpperText(Function->FTokenLiteral) == "CAST") {
        Function->FArgumentExpTokens.push_back(ParseArgument());
        ErrorIfNotSkipSymbol("AS");
        auto type = NewToken(TExpTokenType::etNULL);
        ParseDataTypeExpression(*type, false);
        Function->FArgumentExpTokens.push_back(std::move(type));
    } else {
        if (FToken != TokenIdentifier) ErrorExpected("YEAR, MONTH, DAY, HOUR, MINUTE, SECOND, or MSECOND");
        auto part = NewToken(TExpTokenType::etFIELD);
        part->FFieldName = UpperText(TokenAsString());
        NextToken();
        ErrorIfNotSkipSymbol("FROM");
        Function->FArgumentExpTokens.push_back(ParseArgument());
        // The part is read first but pushed last, so EXTRACT(year FROM d) holds d and then YEAR.
        // ExpressionText depends on this order.
        Function->FArgumentExpTokens.push_back(std::move(part));
    }
    ErrorIfNotSkipToken(')');
    return Function;
}

// CASE [operand] WHEN a THEN x [WHEN b THEN y]... [ELSE z] END, the token
// just past CASE current. The arguments: the operand of the simple form
// (FValue "SIMPLE"), then each WHEN and its THEN, then the ELSE if any.
std::unique_ptr<TExpToken> TExpressionParser::ParseCase(std::unique_ptr<TExpToken> Case)
{
    if (!CheckTokenSymbol("WHEN")) {
        Case->FValue = "SIMPLE";
        Case->FArgumentExpTokens.push_back(ParseArgument());
    }
    // Checks for WHEN without consuming it, so that the loop can do so. This makes at least one
    // WHEN branch mandatory.
    ErrorIfNotSymbol("WHEN");
    while (SkipTokenSymbol("WHEN")) {
        Case->FArgumentExpTokens.push_back(ParseArgument());
        ErrorIfNotSkipSymbol("THEN");
        Case->FArgumentExpTokens.push_back(ParseArgument());
    }
    // The ELSE value carries no marker. It is recognised by being the one argument left after the
    // WHEN and THEN pairs, so nothing else may be added behind them.
    if (SkipTokenSymbol("ELSE")) Case->FArgumentExpTokens.push_back(ParseArgument());
    ErrorIfNotSkipSymbol("END");
    return Case;
}

}  // namespace cairn
