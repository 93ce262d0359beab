// Primary key clauses and the index list they go into.
#include "db/sql/DataQuery.h"

namespace cairn {

bool TDataQuery::AtPrimaryKeyClause() const
{
    return FParser.CheckTokenSymbol("CONSTRAINT") || FParser.CheckTokenSymbol("PRIMARY") ||
           FParser.CheckTokenSymbol("UNIQUE") || FParser.CheckTokenSymbol("NOCASE");
}

// [CONSTRAINT name] [UNIQUE] [NOCASE] PRIMARY KEY (columns) [COMPRESS level]
// [NOKEYSTATS]; the constraint name is not kept.
std::unique_ptr<TCreateIndex> TDataQuery::ParsePrimaryKeyClause()
{
    auto index = std::make_unique<TCreateIndex>();
    index->FDataQuery = this;
    index->FPrimary = true;
    index->FLine = FParser.TokenLine();
    index->FColumn = FParser.TokenColumn();
    if (FParser.SkipTokenSymbol("CONSTRAINT")) FParser.NextToken();
    index->FUnique = FParser.SkipTokenSymbol("UNIQUE");
    index->FCaseInsensitive = FParser.SkipTokenSymbol("NOCASE");
    FParser.ErrorIfNotSkipSymbol("PRIMARY");
    FParser.ErrorIfNotSkipSymbol("KEY");
    ParseIndexColumns(*index, false);
    if (FParser.SkipTokenSymbol("COMPRESS")) {
        if (FParser.CheckTokenSymbol("FULL")) index->FCompressionLevel = icFull;
        else if (FParser.CheckTokenSymbol("DUPBYTE")) index->FCompressionLevel = icDupByte;
        else if (FParser.CheckTokenSymbol("TRAILBYTE")) index->FCompressionLevel = icTrailByte;
        else if (FParser.CheckTokenSymbol("NONE")) index->FCompressionLevel = icNone;
        else FParser.ErrorExpected("FULL, DUPBYTE, TRAILBYTE, or NONE");
        FParser.NextToken();
    }
    index->FNoKeyStats = FParser.SkipTokenSymbol("NOKEYSTATS");
    return index;
}

// ( column [ASC|ASCENDING|DESC|DESCENDING] {, ...} )
void TDataQuery::ParseIndexColumns(TCreateIndex& Index, bool AllowEmpty)
{
    FParser.ErrorIfNotSkipToken('(');
    if (AllowEmpty && FParser.SkipToken(')')) return;
    do {
        auto column = std::make_unique<TCreateIndexField>();
        column->FDataQuery = this;
        column->FExpressionTokens = ParseColumnName();
        column->FFieldName = column->FExpressionTokens->FFieldName;
        column->FExpressionLiteral = column->FExpressionTokens->FTokenLiteral;
        if (!FParser.SkipTokenSymbol("ASC") && !FParser.SkipTokenSymbol("ASCENDING"))
            column->FDescending = FParser.SkipTokenSymbol("DESC") || FParser.SkipTokenSymbol("DESCENDING");
        Index.FFieldsList.push_back(std::move(column));
    } while (FParser.SkipToken(','));
    FParser.ErrorIfNotSkipToken(')');
}

// The primary key goes first, whatever unique column indexes came before it,
// because the table's first index is its primary one; a second primary key
// item is refused rather than quietly taking over.
void TDataQuery::AddIndex(std::unique_ptr<TCreateIndex> Index)
{
    if (!Index->FPrimary) {
        FDefinition.Indexes.push_back(std::move(Index));
        return;
    }
    if (!FDefinition.Indexes.empty() && FDefinition.Indexes.front()->FPrimary)
        FVerifier.Error("Duplicate primary key not allowed", Index->FLine, Index->FColumn);
    FDefinition.Indexes.insert(FDefinition.Indexes.begin(), std::move(Index));
}

}  // namespace cairn
