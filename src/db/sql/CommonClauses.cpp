// Clauses every table statement shares: IF [NOT] EXISTS, the table name, the
// end of the statement, and the values of options.
#include "db/sql/DataQuery.h"

#include "db/engine/cairneng.h"
#include "db/sql/SqlConvertError.h"

#include <limits>

namespace cairn {

namespace {

std::int32_t ConvertInteger(const std::string& Text)
{
    std::int64_t value = 0;
    try {
        value = TextToInteger(Text);
    } catch (const EConvertError&) {
        value = std::numeric_limits<std::int64_t>::max();
    }
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw EConvertError("'" + Text + "' is not a valid integer value");
    return static_cast<std::int32_t>(value);
}

}  // namespace

bool TDataQuery::ParseIfExists()
{
    if (!FParser.SkipTokenSymbol("IF")) return false;
    FParser.ErrorIfNotSkipSymbol("EXISTS");
    return true;
}

bool TDataQuery::ParseIfNotExists()
{
    if (!FParser.SkipTokenSymbol("IF")) return false;
    FParser.ErrorIfNotSkipSymbol("NOT");
    FParser.ErrorIfNotSkipSymbol("EXISTS");
    return true;
}

// A name, or a database name, '\' and a table name.
std::string TDataQuery::ParseTableName()
{
    if (!FParser.TokenIsSymbol()) FParser.ErrorExpected("table name");
    std::string name = FParser.TokenAsString();
    FParser.NextToken();
    if (FParser.SkipToken('\\')) {
        if (!FParser.TokenIsSymbol()) FParser.ErrorExpected("table name");
        name += "\\" + FParser.TokenAsString();
        FParser.NextToken();
    }
    return name;
}

// A ';' may close the statement, but nothing may follow it: text after it
// would otherwise be dropped without a word.
void TDataQuery::ParseEndOfStatement()
{
    FParser.SkipToken(';');
    if (!FParser.CheckToken(TokenEnd)) FParser.ErrorExpected("end of statement");
}

std::string TDataQuery::ParseTokenValue()
{
    if (FParser.CheckToken(TokenEnd)) FParser.ErrorExpected("String");
    std::string value = FParser.TokenAsString();
    FParser.NextToken();
    return value;
}

std::string TDataQuery::ParseStringLiteral(std::string_view Expected)
{
    if (!FParser.TokenIsString()) FParser.ErrorExpected(Expected);
    std::string value = FParser.TokenAsString();
    FParser.NextToken();
    return value;
}

std::int32_t TDataQuery::ParseInteger()
{
    return ParseBoundedInteger(std::numeric_limits<std::int32_t>::max());
}

std::int32_t TDataQuery::ParseBoundedInteger(std::int32_t Max)
{
    if (!FParser.CheckToken(TokenInteger)) FParser.ErrorExpected("Integer");
    std::int32_t value = 0;
    try {
        value = ConvertInteger(FParser.TokenLiteralString());
    } catch (const EConvertError& e) {
        throw ESqlConvertError(e.what(), FParser.TokenLine(), FParser.TokenColumn());
    }
    if (value > Max) FParser.ErrorExpected("Integer from 0 to " + std::to_string(Max));
    FParser.NextToken();
    return value;
}

}  // namespace cairn
