// ALTER TABLE [IF EXISTS] name {ADD|REDEFINE|DROP item, ...} [options]
#include "db/sql/DataQuery.h"

#include <array>

namespace cairn {

namespace {

// After a REDEFINE's old name, these start something other than a new name.
constexpr std::array<std::string_view, 24> RedefineNameEnds = {
    "AT",
    "DESCRIPTION",
    "NOT",
    "NULLABLE",
    "PRIMARY",
    "UNIQUE",
    "DEFAULT",
    "MIN",
    "MINIMUM",
    "MAX",
    "MAXIMUM",
    "CHARCASE",
    "COMPRESS",
    "TEXT",
    "STOP",
    "SPACE",
    "INCLUDE",
    "INDEX",
    "BLOB",
    "LOCALE",
    "ENCRYPTED",
    "USER",
    "LAST",
    "NOBACKUP",
};

}  // namespace

// Collects the items in FDefinition and changes no table. A comma must be followed by one of the
// three keywords for the loop to go on; any other word is left to the table options.
void TDataQuery::ParseAlterTable()
{
    FOnlyIfExists = ParseIfExists();
    FResultTableName = ParseTableName();
    while (FParser.CheckTokenSymbol("ADD") || FParser.CheckTokenSymbol("REDEFINE") ||
           FParser.CheckTokenSymbol("DROP")) {
        ParseAlterItem();
        if (!FParser.SkipToken(',')) break;
    }
    ParseTableOptions(true);
    ParseEndOfStatement();
}

void TDataQuery::ParseAlterItem()
{
    const bool add = FParser.SkipTokenSymbol("ADD");
    const bool redefine = !add && FParser.SkipTokenSymbol("REDEFINE");
    // ParseAlterTable lets three keywords through, so this can be stepped over without a test.
    if (!add && !redefine) FParser.NextToken();  // DROP
    if ((add || redefine) && AtPrimaryKeyClause()) {
        auto index = ParsePrimaryKeyClause();
        index->FAddIndex = add;
        index->FRedefineIndex = redefine;
        // Primary key items apply in the order written: DROP, then ADD.
        FDefinition.Indexes.push_back(std::move(index));
        return;
    }
    // Tested before the optional COLUMN is skipped: DROP PRIMARY starts a key clause, while DROP
    // COLUMN PRIMARY goes on to the column branch below.
    if (!add && !redefine && (FParser.CheckTokenSymbol("CONSTRAINT") || FParser.CheckTokenSymbol("PRIMARY"))) {
        auto index = std::make_unique<TCreateIndex>();
        index->FDataQuery = this;
        index->FPrimary = index->FDropIndex = true;
        // The position is taken before the clause is consumed, so it marks the clause's first
        // word.
        index->FLine = FParser.TokenLine();
        index->FColumn = FParser.TokenColumn();
        // The constraint's name is stepped over and not stored; FPrimary alone says which index is
        // dropped.
        if (FParser.SkipTokenSymbol("CONSTRAINT")) FParser.NextToken();
        FParser.ErrorIfNotSkipSymbol("PRIMARY");
        FParser.ErrorIfNotSkipSymbol("KEY");
        FDefinition.Indexes.push_back(std::move(index));
        return;
    }
    auto field = std::make_unique<TCreateField>();
    FParser.SkipTokenSymbol("COLUMN");
    if (add) {
        field->FAddField = true;
        field->FOnlyIfNotExists = ParseIfNotExists();
        ParseColumnDefinition(*field, true);
        // The bound is the largest value the 16-bit FAtPos can hold, so the cast cuts nothing off.
        if (FParser.SkipTokenSymbol("AT")) field->FAtPos = static_cast<std::uint16_t>(ParseBoundedInteger(65535));
        ParseColumnOptions(*field);
    } else if (redefine) {
        field->FRedefineField = true;
        field->FOnlyIfExists = ParseIfExists();
        ParseAlterRedefine(*field);
    } else {
        field->FDropField = true;
        field->FOnlyIfExists = ParseIfExists();
        ParseColumnDefinition(*field, false);
    }
    FDefinition.Fields.push_back(std::move(field));
}

// old name [type] [new name [type]] [AT position] [options]; a type after the
// new name is the one the column gets.
void TDataQuery::ParseAlterRedefine(TCreateField& Field)
{
    ParseColumnDefinition(Field, false);
    // No keyword announces a new name, so it is recognised by exclusion: in REDEFINE a b the
    // column becomes b, while in REDEFINE a AT 3 the word AT is in the list and the name stays.
    bool newName = !FParser.CheckToken(';') && !FParser.CheckToken(',') && !FParser.CheckToken(TokenEnd);
    for (const std::string_view word : RedefineNameEnds) newName = newName && !FParser.CheckTokenSymbol(word);
    if (newName) {
        Field.FNewExpressionTokens = ParseColumnName();
        Field.FNewFieldName = Field.FNewExpressionTokens->FFieldName;
        Field.FNewExpressionLiteral = Field.FNewExpressionTokens->FTokenLiteral;
        // Writes into the same Field as the first type, which is how the later type wins.
        ParseColumnType(Field, *Field.FNewExpressionTokens, false);
    }
    if (FParser.SkipTokenSymbol("AT")) Field.FAtPos = static_cast<std::uint16_t>(ParseBoundedInteger(65535));
    ParseColumnOptions(Field);
}

}  // namespace cairn
