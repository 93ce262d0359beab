// CREATE TABLE [IF NOT EXISTS] name ( columns [primary key] [options] )
#include "db/sql/DataQuery.h"

#include <array>

namespace cairn {

namespace {

// Words that end the column list; the table options among them may also
// follow a comma.
constexpr std::array<std::string_view, 10> ColumnListEnds = {
    "CONSTRAINT",
    "PRIMARY",
    "UNIQUE",
    "NOCASE",
    "TEXT",
    "DESCRIPTION",
    "BLOB",
    "LOCALE",
    "ENCRYPTED",
    "USER",
};

}  // namespace

void TDataQuery::ParseCreateTable()
{
    FOnlyIfNotExists = ParseIfNotExists();
    FResultTableName = ParseTableName();
    FParser.ErrorIfNotSkipToken('(');
    const auto atListEnd = [this] {
        if (FParser.CheckToken(')')) return true;
        for (const std::string_view word : ColumnListEnds)
            if (FParser.CheckTokenSymbol(word)) return true;
        return false;
    };
    while (!atListEnd()) {
        auto field = std::make_unique<TCreateField>();
        ParseColumnDefinition(*field, true);
        ParseColumnOptions(*field);
        FDefinition.Fields.push_back(std::move(field));
        if (!FParser.SkipToken(',')) break;
    }
    if (AtPrimaryKeyClause()) AddIndex(ParsePrimaryKeyClause());
    ParseTableOptions(false);
    FParser.ErrorIfNotSkipToken(')');
    ParseEndOfStatement();
}

}  // namespace cairn
