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
    FExport = std::make_unique<TExportSettings>();
    FExport->FileName = FParser.TokenAsString();
    FParser.NextToken();
    ParseExportOptions();
    ParseEndOfStatement();
}

void TDataQuery::ParseExportOptions()
{
    if (FParser.SkipTokenSymbol("DELIMITER")) FExport->Delimiter = ParseCharacterConstant();
    if (FParser.SkipTokenSymbol("WITH")) {
        FParser.ErrorIfNotSkipSymbol("HEADERS");
        FExport->Headers = true;
    }
    if (FParser.SkipTokenSymbol("COLUMNS")) {
        FParser.ErrorIfNotSkipToken('(');
        FExport->Columns.emplace();
        do {
            if (!FParser.TokenIsSymbol()) FParser.ErrorExpected("column name");
            FExport->Columns->push_back(FParser.TokenAsString());
            FParser.NextToken();
        } while (FParser.SkipToken(','));
        FParser.ErrorIfNotSkipToken(')');
    }
    if (FParser.SkipTokenSymbol("DATE")) FExport->DateFormat = ParseStringLiteral("date format string");
    if (FParser.SkipTokenSymbol("TIME")) FExport->TimeFormat = ParseStringLiteral("time format string");
    if (FParser.SkipTokenSymbol("DECIMAL")) FExport->DecSeparator = ParseCharacterConstant();
}

// A String constant, such as ';' or #9; its first character.
char TDataQuery::ParseCharacterConstant()
{
    const auto token = FParser.ParseExpression8();
    FVerifier.VerifyCharacterConstant(*token);
    return token->FValue.front();
}

}  // namespace cairn
