// A column item: its name, its data type and its options.
#include "db/sql/DataQuery.h"

#include <array>

namespace cairn {

namespace {

// The named values a DEFAULT, MIN or MAX may be besides literals.
constexpr std::array<std::string_view, 6> NamedLiterals = {
    "CURRENT_DATE",
    "CURRENT_TIME",
    "CURRENT_TIMESTAMP",
    "CURRENT_GUID",
    "TRUE",
    "FALSE",
};

}  // namespace

std::unique_ptr<TExpToken> TDataQuery::ParseColumnName()
{
    // An opening parenthesis may begin the name as well as a symbol. What was parsed is then left
    // to VerifyColumnName to accept or refuse.
    if (!FParser.TokenIsSymbol() && !FParser.CheckToken('(')) FParser.ErrorExpected("column name");
    auto token = FParser.ParseExpression8();
    FVerifier.VerifyColumnName(*token);
    // A column is known by the name its field stores: every statement that
    // names it, in a column, a key or an ALTER item, cuts the name alike.
    if (token->FFieldName.size() > FieldNameCapacity) token->FFieldName.resize(FieldNameCapacity);
    return token;
}

// Reads the name and then the type, but not the options, which ParseColumnOptions reads in a call
// of its own. FFieldName is copied from the token after ParseColumnName has cut it, so both hold
// the same name.
void TDataQuery::ParseColumnDefinition(TCreateField& Field, bool TypeRequired)
{
    Field.FDataQuery = this;
    Field.FExpressionTokens = ParseColumnName();
    Field.FFieldName = Field.FExpressionTokens->FFieldName;
    Field.FExpressionLiteral = Field.FExpressionTokens->FTokenLiteral;
    // The name's own token also receives the type, from which ParseColumnType copies it into
    // Field.
    ParseColumnType(Field, *Field.FExpressionTokens, TypeRequired);
}

void TDataQuery::ParseColumnType(TCreateField& Field, TExpToken& TypeToken, bool TypeRequired)
{
    // With TypeRequired false the type may be left out; the return then leaves the type, length
    // and decimals of Field as they were.
    if (!FParser.ParseDataTypeExpression(TypeToken, !TypeRequired)) return;
    FVerifier.VerifyDataTypeToken(TypeToken);
    Field.FDataType = TypeToken.FDataType;
    Field.FSubType = TypeToken.FSubType;
    Field.FLength = static_cast<std::uint16_t>(TypeToken.FDataSize);
    Field.FDecimals = TypeToken.FDataDecimals;
}

// The options in their fixed order, each at most once.
void TDataQuery::ParseColumnOptions(TCreateField& Field)
{
    if (FParser.SkipTokenSymbol("DESCRIPTION")) {
        Field.FDescription = ParseTokenValue();
        // The Set flags tell an option that was written from one left out, which the value alone
        // cannot do: a description may be given as empty, and NULLABLE stores the same false as a
        // plain unset flag.
        Field.FDescriptionSet = true;
    }
    if (FParser.SkipTokenSymbol("NOT")) {
        FParser.ErrorIfNotSkipSymbol("NULL");
        Field.FRequired = Field.FRequiredSet = true;
    } else if (FParser.SkipTokenSymbol("NULLABLE")) {
        Field.FRequired = false;
        Field.FRequiredSet = true;
    }
    // The words are only looked at here, so that the line and column stored below are those of
    // PRIMARY or UNIQUE itself. MakeIndexDefinition reports an unknown column at that place.
    if (FParser.CheckTokenSymbol("PRIMARY") || FParser.CheckTokenSymbol("UNIQUE")) {
        auto index = std::make_unique<TCreateIndex>();
        index->FDataQuery = this;
        index->FLine = FParser.TokenLine();
        index->FColumn = FParser.TokenColumn();
        // Skipping tells which word it was: when PRIMARY is not there the word must be UNIQUE,
        // which is still unread and is passed by NextToken below.
        index->FPrimary = FParser.SkipTokenSymbol("PRIMARY");
        if (index->FPrimary) {
            FParser.ErrorIfNotSkipSymbol("KEY");
        } else {
            FParser.NextToken();
            index->FUnique = true;
            // UNIQUE on a column gives no index name, so the index takes the column's name; a
            // primary key gets none here.
            index->FIndexName = Field.FFieldName;
        }
        // The key holds just this column. FExpressionTokens stays unset, so an error about it
        // falls back on FExpressionLiteral and the position of the index.
        auto column = std::make_unique<TCreateIndexField>();
        column->FDataQuery = this;
        column->FFieldName = Field.FFieldName;
        column->FExpressionLiteral = Field.FExpressionLiteral;
        index->FFieldsList.push_back(std::move(column));
        AddIndex(std::move(index));
    }
    if (FParser.SkipTokenSymbol("DEFAULT")) {
        Field.FDefaultValue = ParseLiteralText("default expression");
        Field.FDefaultValueSet = true;
    }
    if (FParser.SkipTokenSymbol("MIN") || FParser.SkipTokenSymbol("MINIMUM")) {
        Field.FMinimumValue = ParseLiteralText("minimum expression");
        Field.FMinimumValueSet = true;
    }
    if (FParser.SkipTokenSymbol("MAX") || FParser.SkipTokenSymbol("MAXIMUM")) {
        Field.FMaximumValue = ParseLiteralText("maximum expression");
        Field.FMaximumValueSet = true;
    }
    if (FParser.SkipTokenSymbol("CHARCASE")) {
        // The word is checked without being skipped, so that an error still stands on the wrong
        // word. NextToken then passes whichever word matched.
        if (FParser.CheckTokenSymbol("UPPER")) Field.FCharCase = ccUpper;
        else if (FParser.CheckTokenSymbol("LOWER")) Field.FCharCase = ccLower;
        else if (FParser.CheckTokenSymbol("NOCHANGE")) Field.FCharCase = ccNoChange;
        else FParser.ErrorExpected("UPPER, LOWER, or NOCHANGE");
        FParser.NextToken();
        Field.FCharCaseSet = true;
    }
    if (FParser.SkipTokenSymbol("COMPRESS")) {
        // A number above 255 is refused before the cast, which would otherwise turn 256 into 0.
        Field.FCompression = static_cast<std::uint8_t>(ParseBoundedInteger(255));
        Field.FCompressionSet = true;
    }
}

// The text of a DEFAULT, MIN or MAX value as written; a string literal
// without its quotes. Whether it suits the column is checked on creation.
std::string TDataQuery::ParseLiteralText(std::string_view Expected)
{
    std::string text;
    // The sign is a token of its own and is joined to the next one without a blank: - and 5 become
    // "-5". A sign at the very end of the statement is an error.
    if (FParser.CheckToken('+') || FParser.CheckToken('-')) {
        text = FParser.TokenLiteralString();
        FParser.NextToken();
        if (FParser.CheckToken(TokenEnd)) FParser.ErrorExpected(Expected);
        text += FParser.TokenLiteralString();
    } else if (FParser.TokenIsString()) {
        text = FParser.TokenAsString();
    } else if (FParser.CheckToken(TokenInteger) || FParser.CheckToken(TokenReal)) {
        text = FParser.TokenLiteralString();
    } else {
        bool named = false;
        // Once a name has matched, the remaining ones are no longer checked. The text is then
        // taken from the token, not from the table.
        for (const std::string_view name : NamedLiterals) named = named || FParser.CheckTokenSymbol(name);
        if (!named) FParser.ErrorExpected(Expected);
        text = FParser.TokenLiteralString();
    }
    // Each branch above stops on its last token, so this one step passes it for all of them.
    FParser.NextToken();
    return text;
}

}  // namespace cairn
