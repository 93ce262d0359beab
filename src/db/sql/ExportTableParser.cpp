// EXPORT TABLE [IF EXISTS] name [EXCLUSIVE] TO file [DELIMITER c]
// [WITH HEADERS] [COLUMNS (names)] [DATE 'format'] [TIME 'format'] [DECIMAL c]
#include "db/sql/DataQuery.h"

namespace cairn {

void TDataQuery::ParseExportTable()
{
    FOnlyIfExists = ParseIfExists();
    FResultTableName = ParseTableName();
    if (FParser.SkipTokenSymbol("EXCLUSIVE")) FResultExclusive = true;
    FParser.ErrorIfNotSkipSymbol("TO");
    // A file name is a name, never a string literal.
    if (!FParser.TokenIsSymbol()) FParser.ErrorExpected("file name");
    FResultFile = FParser.TokenAsString();
    FParser.NextToken();
    ParseExportOptions();
    ParseEndOfStatement();
}

void TDataQuery::ParseExportOptions()
{
    if (FParser.SkipTokenSymbol("DELIMITER")) FDelimiter = ParseCharacterConstant();
    if (FParser.SkipTokenSymbol("WITH")) {
        FParser.ErrorIfNotSkipSymbol("HEADERS");
        FHeaders = true;
    }
    if (FParser.SkipTokenSymbol("COLUMNS")) {
        FParser.ErrorIfNotSkipToken('(');
        FFields.emplace();
        do {
            if (!FParser.TokenIsSymbol()) FParser.ErrorExpected("column name");
            FFields->push_back(FParser.TokenAsString());
            FParser.NextToken();
        } while (FParser.SkipToken(','));
        FParser.ErrorIfNotSkipToken(')');
    }
    if (FParser.SkipTokenSymbol("DATE")) FDateFormat = ParseStringLiteral("date format string");
    if (FParser.SkipTokenSymbol("TIME")) FTimeFormat = ParseStringLiteral("time format string");
    if (FParser.SkipTokenSymbol("DECIMAL")) FDecSeparator = ParseCharacterConstant();
}

// A String constant, such as ';' or #9; its first character.
char TDataQuery::ParseCharacterConstant()
{
    const auto token = FParser.ParseExpression8();
    FVerifier.VerifyCharacterConstant(*token);
    return token->FValue.front();
}

}  // namespace cairn
