// Recognising the statement kind from its leading keywords.
#include "db/sql/DataQuery.h"

#include "db/sql/StatementKinds.h"

#include <array>
#include <vector>

namespace cairn {

namespace {

struct TLeadingKeywords {
    std::string_view First;
    std::string_view Second;  // empty: the first keyword alone
    std::uint8_t Code;
};

constexpr std::array<TLeadingKeywords, 22> LeadingKeywords = {{
    {"SELECT", "", scSelect}, {"INSERT", "", scInsert}, {"UPDATE", "", scUpdate}, {"DELETE", "", scDelete},
    {"CREATE", "TABLE", scCreateTable}, {"CREATE", "INDEX", scCreateIndex},
    {"CREATE", "UNIQUE", scCreateIndex}, {"CREATE", "NOCASE", scCreateIndex},
    {"ALTER", "TABLE", scAlterTable}, {"EMPTY", "TABLE", scEmptyTable},
    {"OPTIMIZE", "TABLE", scOptimizeTable}, {"EXPORT", "TABLE", scExportTable},
    {"IMPORT", "TABLE", scImportTable}, {"VERIFY", "TABLE", scVerifyTable},
    {"REPAIR", "TABLE", scRepairTable}, {"UPGRADE", "TABLE", scUpgradeTable},
    {"DROP", "TABLE", scDropTable}, {"DROP", "INDEX", scDropIndex}, {"RENAME", "TABLE", scRenameTable},
    {"START", "TRANSACTION", scStartTransaction}, {"ROLLBACK", "", scRollback}, {"COMMIT", "", scCommit},
}};

constexpr std::string_view StatementKeywords =
    "SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, DROP, RENAME, EMPTY, OPTIMIZE, EXPORT, IMPORT, VERIFY, "
    "REPAIR, UPGRADE, START, ROLLBACK, or COMMIT";

// "A", "A or B", "A, B, or C".
std::string ListOfWords(const std::vector<std::string_view>& Words)
{
    std::string list;
    for (std::size_t i = 0; i < Words.size(); ++i) {
        if (i > 0) list += Words.size() > 2 ? ", " : " ";
        if (i > 0 && i + 1 == Words.size()) list += "or ";
        list += Words[i];
    }
    return list;
}

std::string UpperAscii(std::string Text)
{
    for (char& c : Text) c = AsciiUpper(c);
    return Text;
}

}  // namespace

void TDataQuery::ParseQuery()
{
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
    switch (FQueryType) {
    case scSelect: ParseSelect(); break;
    case scInsert: ParseInsert(); break;
    case scUpdate: ParseUpdate(); break;
    case scDelete: ParseDelete(); break;
    case scCreateTable: ParseCreateTable(); break;
    case scAlterTable: ParseAlterTable(); break;
    case scEmptyTable: ParseEmptyTable(); break;
    case scExportTable: ParseExportTable(); break;
    default: RefuseStatement();
    }
    FStatementText = FParser.StatementAsString();
}

std::uint8_t TDataQuery::ParseLeadingKeywords()
{
    std::string_view first;
    for (const auto& entry : LeadingKeywords)
        if (FParser.CheckTokenSymbol(entry.First)) first = entry.First;
    if (first.empty()) FParser.ErrorExpected(StatementKeywords);
    FParser.NextToken();
    std::vector<std::string_view> followers;
    for (const auto& entry : LeadingKeywords) {
        if (entry.First != first) continue;
        if (entry.Second.empty()) return entry.Code;
        if (FParser.SkipTokenSymbol(entry.Second)) return entry.Code;
        followers.push_back(entry.Second);
    }
    FParser.ErrorExpected(ListOfWords(followers));
}

void TDataQuery::RefuseStatement() const
{
    TErrorNames names;
    names.DatabaseName = FParser.FErrorDBName;
    names.Message = StatementTypeName(FQueryType) + " statements are not supported";
    FEngine.RaiseError(CAIRN_SQLEXEC, names);
}

}  // namespace cairn
