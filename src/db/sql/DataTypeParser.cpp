// Data type names with their dimensions.
#include "db/sql/ExpressionParser.h"

#include "db/engine/cairneng.h"
#include "db/sql/DataTypeNames.h"

namespace cairn {

// Reads a type name and its dimension into Token and moves past them. Without a type name here,
// IgnoreMissing makes it return false with Token and the parser's position unchanged.
bool TExpressionParser::ParseDataTypeExpression(TExpToken& Token, bool IgnoreMissing)
{
    const TSqlTypeName* type = nullptr;
    for (const TSqlTypeName& candidate : SqlTypeNames())
        if (CheckTokenSymbol(candidate.Name)) type = &candidate;
    if (!type) {
        if (IgnoreMissing) return false;
        ErrorExpected("SQL data type");
    }
    Token.FDataType = type->DataType;
    Token.FSubType = type->SubType;
    Token.FDataSize = type->Length;
    Token.FDataDecimals = 0;
    Token.FArgumentExpTokens.clear();
    NextToken();
    // INTEGER IDENTITY and INT IDENTITY mean the same as AUTOINC.
    if (type->DataType == TypeInteger && type->SubType == SubTypeNone && SkipTokenSymbol("IDENTITY"))
        Token.FSubType = SubTypeAutoInc;
    if (type->Dimension == TTypeDimension::Length) {
        ErrorIfNotSkipToken('(');
        Token.FArgumentExpTokens.push_back(ParseArgument());
        ErrorIfNotSkipToken(')');
    } else if (type->Dimension == TTypeDimension::PrecisionScale && SkipToken('(')) {
        // Precision and scale come together or not at all: DECIMAL and DECIMAL(10, 2) parse,
        // DECIMAL(10) stops at the missing comma.
        Token.FArgumentExpTokens.push_back(ParseArgument());
        ErrorIfNotSkipToken(',');
        Token.FArgumentExpTokens.push_back(ParseArgument());
        ErrorIfNotSkipToken(')');
    }
    return true;
}

}  // namespace cairn
