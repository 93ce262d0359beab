// The clauses of SELECT.
#include "db/sql/DataQuery.h"

#include "db/engine/cairneng.h"
#include "platform/Platform.h"

#include <limits>

namespace cairn {

namespace {

// Words that end an item's expression, so that they are never read as an alias.
bool IsClauseWord(const TExpressionParser& Parser)
{
    for (const char* word : {"FROM", "WHERE", "GROUP", "HAVING", "ORDER", "LIMIT", "OFFSET", "ASC", "DESC",
                             "ASCENDING", "DESCENDING"})
        if (Parser.CheckTokenSymbol(word)) return true;
    return false;
}

}  // namespace

std::int64_t TDataQuery::ParseRowCount()
{
    if (!FParser.CheckToken(TokenInteger)) FParser.ErrorExpected("Integer");
    // Starts at the largest value, so a literal too long to convert leaves it there.
    std::int64_t value = std::numeric_limits<std::int64_t>::max();
    try {
        value = TextToInteger(FParser.TokenLiteralString());
    } catch (const EConvertError&) {
        // More rows than there can be: no limit.
    }
    FParser.NextToken();
    return value;
}

void TDataQuery::ParseSelect()
{
    // The clauses belong to the query and not to this call, since the compiled expressions point
    // into their tokens when the statement is executed later.
    FSelect = std::make_unique<TSelectClauses>();
    ParseSelectClauses(*FSelect);
    if (FParenthesized) FParser.ErrorIfNotSkipToken(')');
    FResultTableName = FSelect->TableName;
    ParseEndOfStatement();
}

void TDataQuery::ParseSelectClauses(TSelectClauses& Select)
{
    if (FParser.SkipTokenSymbol("DISTINCT")) Select.Distinct = true;
    else FParser.SkipTokenSymbol("ALL");
    if (FParser.SkipTokenSymbol("TOP")) Select.Limit = ParseRowCount();
    do {
        TSelectItem item;
        // The place is taken before parsing moves on. For * it is the only record of where the
        // item stood, as no expression token is kept.
        item.Line = FParser.TokenLine();
        item.Column = FParser.TokenColumn();
        // A * leaves Expression null, which is how TSelectRun recognizes it.
        if (!FParser.SkipToken('*')) {
            item.Expression = FParser.ParseExpression();
            if (FParser.SkipTokenSymbol("AS")) {
                // After AS a clause word is not refused: the AS already makes clear that an alias
                // follows.
                if (!FParser.TokenIsSymbol() && !FParser.TokenIsString()) FParser.ErrorExpected("column name");
                item.Alias = FParser.TokenAsString();
                FParser.NextToken();
            } else if (FParser.TokenIsSymbol() && !IsClauseWord(FParser)) {
                // Without the clause word test, the FROM in "SELECT a FROM t" would be read as the
                // alias of a.
                item.Alias = FParser.TokenAsString();
                FParser.NextToken();
            }
        }
        Select.Items.push_back(std::move(item));
    } while (FParser.SkipToken(','));
    FParser.ErrorIfNotSkipSymbol("FROM");
    Select.TableName = ParseTableName();
    if (FParser.SkipTokenSymbol("WHERE")) Select.Where = FParser.ParseExpression();
    if (FParser.SkipTokenSymbol("GROUP")) {
        FParser.ErrorIfNotSkipSymbol("BY");
        do {
            // A key has to begin with a name. Unlike ORDER BY, GROUP BY takes no column numbers.
            if (!FParser.TokenIsSymbol()) FParser.ErrorExpected("column name");
            Select.GroupBy.push_back(FParser.ParseExpression8());
        } while (FParser.SkipToken(','));
    }
    // HAVING is accepted without GROUP BY; the rows then form a single group.
    if (FParser.SkipTokenSymbol("HAVING")) Select.Having = FParser.ParseExpression();
    if (FParser.SkipTokenSymbol("ORDER")) {
        FParser.ErrorIfNotSkipSymbol("BY");
        do {
            TOrderItem item;
            item.Expression = FParser.ParseExpression();
            // Only DESC and DESCENDING change the item. ASC and ASCENDING are merely consumed,
            // being the default.
            if (FParser.SkipTokenSymbol("DESC") || FParser.SkipTokenSymbol("DESCENDING")) item.Descending = true;
            else if (!FParser.SkipTokenSymbol("ASC")) FParser.SkipTokenSymbol("ASCENDING");
            Select.OrderBy.push_back(std::move(item));
        } while (FParser.SkipToken(','));
    }
    if (FParser.SkipTokenSymbol("LIMIT")) {
        const std::int64_t limit = ParseRowCount();
        // When both are given the smaller wins: TOP 5 with LIMIT 3 returns 3 rows. The test for a
        // negative value keeps the -1 of a missing TOP from winning.
        Select.Limit = Select.Limit < 0 ? limit : std::min(Select.Limit, limit);
        if (FParser.SkipTokenSymbol("OFFSET")) Select.Offset = ParseRowCount();
    }
}

}  // namespace cairn
