/*
 * Checks single tokens after parsing and raises an error at the position of the offending one. The
 * column and constant checks only look at the token, while the data type check also writes the
 * accepted length or scale back into it. That check takes its length limits from the SqlTypeNames
 * table.
 */
#include "db/sql/ExpressionVerifier.h"

#include "db/engine/cairneng.h"
#include "db/sql/DataTypeNames.h"

#include <charconv>

namespace cairn {

namespace {

constexpr int MaxScale = 4;

// The value of an integer constant, or -1 for anything else (which no
// dimension accepts).
long long IntegerArgument(const TExpToken& Token)
{
    // A number too large for long long also ends as -1, because from_chars reports it as out of
    // range.
    if (!Token.IsIntegerConstant()) return -1;
    long long value = -1;
    const auto [end, ec] = std::from_chars(Token.FValue.data(), Token.FValue.data() + Token.FValue.size(), value);
    return ec == std::errc() ? value : -1;
}

// Returns 0 when no entry with a length matches both the type and the subtype, which the caller
// reads as "takes no length".
std::uint16_t MaxLengthOf(const TExpToken& Token)
{
    for (const TSqlTypeName& type : SqlTypeNames())
        if (type.DataType == Token.FDataType && type.SubType == Token.FSubType &&
            type.Dimension == TTypeDimension::Length)
            return type.MaxLength;
    return 0;
}

}  // namespace

void TExpressionVerifier::ErrorExpectedKind(std::string_view Kinds, const TExpToken& Token) const
{
    Error("Expected " + std::string(Kinds) + " but instead found " + Token.FTokenLiteral, Token.FLine, Token.FColumn);
}

void TExpressionVerifier::VerifyColumnName(const TExpToken& Token) const
{
    if (Token.FTokenType != TExpTokenType::etFIELD || !Token.FTableName.empty())
        ErrorExpectedKind("column name", Token);
}

void TExpressionVerifier::VerifyCharacterConstant(const TExpToken& Token) const
{
    // A parameter is refused even when its token type is etCONST.
    if (Token.FTokenType != TExpTokenType::etCONST || Token.FIsParameter) ErrorExpectedKind("constant value", Token);
    if (Token.FDataType != TypeChar || Token.FValue.empty()) ErrorExpectedKind("String", Token);
}

void TExpressionVerifier::VerifyDataTypeToken(TExpToken& Token) const
{
    const auto& args = Token.FArgumentExpTokens;
    // A single argument is checked only for types that have a length; for other types it passes
    // through here unread.
    if (const std::uint16_t maxLength = MaxLengthOf(Token); maxLength != 0 && args.size() == 1) {
        const long long length = IntegerArgument(*args[0]);
        if (length < 1 || length > maxLength)
            Error("Length argument must be greater than 0 and less than or equal to " + std::to_string(maxLength),
                  args[0]->FLine, args[0]->FColumn);
        Token.FDataSize = static_cast<std::int32_t>(length);
    } else if (args.size() == 2) {
        // The first of two arguments only has to be an integer constant, and its value is not
        // stored. For a decimal type with arguments 10 and 2, FDataDecimals becomes 2.
        if (!args[0]->IsIntegerConstant()) ErrorExpectedKind("Integer", *args[0]);
        const long long scale = IntegerArgument(*args[1]);
        if (Token.FDataType == TypeDecimal && (scale < 0 || scale > MaxScale))
            Error("Scale argument must be an integer less than or equal to 4 but greater than or equal to 0",
                  args[1]->FLine, args[1]->FColumn);
        // Reached with a negative scale only for types other than decimal, since the check above
        // has already raised the error for those.
        if (scale < 0) ErrorExpectedKind("Integer", *args[1]);
        if (Token.FDataType == TypeDecimal) Token.FDataDecimals = static_cast<std::uint8_t>(scale);
    }
}

}  // namespace cairn
