// The clauses of INSERT, UPDATE and DELETE.
#include "db/sql/DataQuery.h"

namespace cairn {

// Takes a bare column only: the text is parsed as an expression, and anything but a field, or a
// field with a table name before it as in t.a, is refused at its own token.
std::unique_ptr<TExpToken> TDataQuery::ParseColumnReference()
{
    if (!FParser.TokenIsSymbol()) FParser.ErrorExpected("column name");
    auto token = FParser.ParseExpression8();
    if (token->FTokenType != TExpTokenType::etFIELD || !token->FTableName.empty())
        FVerifier.ErrorExpectedKind("column name", *token);
    return token;
}

void TDataQuery::ParseInsert()
{
    FChange = std::make_unique<TDataChangeClauses>();
    // The token after INSERT. Errors about a value that has no token of its own, such as one
    // coming from a SELECT, are reported here.
    FChange->Line = FParser.TokenLine();
    FChange->Column = FParser.TokenColumn();
    FParser.ErrorIfNotSkipSymbol("INTO");
    FChange->TableName = ParseTableName();
    // Without a list Columns stays empty, which TargetColumns takes as all columns. An empty pair
    // of parentheses is an error, as ParseColumnReference wants a name.
    if (FParser.SkipToken('(')) {
        do FChange->Columns.push_back(ParseColumnReference());
        while (FParser.SkipToken(','));
        FParser.ErrorIfNotSkipToken(')');
    }
    if (FParser.SkipTokenSymbol("SELECT")) {
        // Either Source is set or Rows is filled, never both; ExecuteInsert chooses its path by
        // Source.
        FChange->Source = std::make_unique<TSelectClauses>();
        ParseSelectClauses(*FChange->Source);
    } else {
        if (!FParser.CheckTokenSymbol("VALUES")) FParser.ErrorExpected("VALUES or SELECT");
        FParser.NextToken();
        do {
            FParser.ErrorIfNotSkipToken('(');
            std::vector<std::unique_ptr<TExpToken>> row;
            // A row holds at least one value, so ExecuteInsert can point at row.front() when the
            // number of values does not fit the columns.
            do row.push_back(FParser.ParseExpression());
            while (FParser.SkipToken(','));
            FParser.ErrorIfNotSkipToken(')');
            FChange->Rows.push_back(std::move(row));
        } while (FParser.SkipToken(','));
    }
    FResultTableName = FChange->TableName;
    ParseEndOfStatement();
}

void TDataQuery::ParseUpdate()
{
    FChange = std::make_unique<TDataChangeClauses>();
    FChange->TableName = ParseTableName();
    FParser.ErrorIfNotSkipSymbol("SET");
    do {
        TAssignment assignment;
        // The column parse must stop before the '=', which is expected next as the assignment
        // sign.
        assignment.Column = ParseColumnReference();
        FParser.ErrorIfNotSkipToken('=');
        assignment.Value = FParser.ParseExpression();
        FChange->Assignments.push_back(std::move(assignment));
    } while (FParser.SkipToken(','));
    // Where stays null without a condition, and ChangeRows then takes every row.
    if (FParser.SkipTokenSymbol("WHERE")) FChange->Where = FParser.ParseExpression();
    FResultTableName = FChange->TableName;
    ParseEndOfStatement();
}

// Leaves Assignments empty, so ChangeRows has nothing to set and no key that moves.
void TDataQuery::ParseDelete()
{
    FChange = std::make_unique<TDataChangeClauses>();
    FParser.ErrorIfNotSkipSymbol("FROM");
    FChange->TableName = ParseTableName();
    if (FParser.SkipTokenSymbol("WHERE")) FChange->Where = FParser.ParseExpression();
    FResultTableName = FChange->TableName;
    ParseEndOfStatement();
}

}  // namespace cairn
