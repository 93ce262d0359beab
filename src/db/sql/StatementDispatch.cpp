// Recognising the statement kind from its leading keywords.
#include "db/sql/DataQuery.h"

#include "db/sql/StatementTable.h"

#include <algorithm>
#include <vector>

namespace cairn {

namespace {

// "A", "A or B", "A, B, or C".
std::string ListOfWords(const std::vector<std::string_view>& Words)
{
    std::string list;
    for (std::size_t i = 0; i < Words.size(); ++i) {
        // Two words get no comma, so DROP yields "TABLE or INDEX", while the four followers of
        // CREATE yield "TABLE, INDEX, UNIQUE, or NOCASE".
        if (i > 0) list += Words.size() > 2 ? ", " : " ";
        if (i > 0 && i + 1 == Words.size()) list += "or ";
        list += Words[i];
    }
    return list;
}

// The distinct first keywords in table order: "SELECT, INSERT, ..., or COMMIT".
std::string StatementKeywords()
{
    std::vector<std::string_view> firsts;
    for (const TStatementKind& kind : StatementKindTable())
        if (!kind.First.empty() && std::find(firsts.begin(), firsts.end(), kind.First) == firsts.end())
            firsts.push_back(kind.First);
    return ListOfWords(firsts);
}

std::string UpperAscii(std::string Text)
{
    for (char& c : Text) c = AsciiUpper(c);
    return Text;
}

}  // namespace

void TDataQuery::ParseQuery()
{
    FStatementLine = FParser.TokenLine();
    FStatementColumn = FParser.TokenColumn();
    if (FParser.SkipToken('(')) {
        FParser.MarkStatement();
        FParser.MarkExpression();
        FParser.ErrorIfNotSkipSymbol("SELECT");
        FQueryType = scSelect;
        FParenthesized = true;
    } else {
        FParser.MarkStatement();
        FParser.MarkExpression();
        FQueryType = ParseLeadingKeywords();
    }
    FParser.FErrorContext = FVerifier.FErrorContext = UpperAscii(FParser.ExpressionAsString()) + " SQL statement";
    const TStatementKind* kind = FindStatementKind(FQueryType);
    if (kind->Parse == nullptr) RefuseStatement();
    FResultExclusive = kind->Exclusive;
    (this->*kind->Parse)();
    FStatementText = FParser.StatementAsString();
}

std::uint8_t TDataQuery::ParseLeadingKeywords()
{
    const auto kinds = StatementKindTable();
    const auto first = std::find_if(kinds.begin(), kinds.end(), [this](const TStatementKind& Kind) {
        return !Kind.First.empty() && FParser.CheckTokenSymbol(Kind.First);
    });
    if (first == kinds.end()) FParser.ErrorExpected(StatementKeywords());
    FParser.NextToken();
    std::vector<std::string_view> followers;
    for (const TStatementKind& kind : kinds) {
        if (kind.First != first->First) continue;
        if (kind.Seconds.empty()) return kind.Code;
        for (std::string_view rest = kind.Seconds; !rest.empty();) {
            const std::size_t blank = rest.find(' ');
            const std::string_view second = rest.substr(0, blank);
            if (FParser.SkipTokenSymbol(second)) return kind.Code;
            followers.push_back(second);
            rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        }
    }
    FParser.ErrorExpected(ListOfWords(followers));
}

// Raises an execution error rather than a parse error, and sets no line or column, because the
// statement was recognised and its position is not at fault.
void TDataQuery::RefuseStatement() const
{
    TErrorNames names;
    names.DatabaseName = FParser.FErrorDBName;
    names.Message = StatementTypeName(FQueryType) + " statements are not supported";
    FEngine.RaiseError(CAIRN_SQLEXEC, names);
}

}  // namespace cairn
