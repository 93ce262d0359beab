#pragma once
// The one table of statement kinds: for each its code and name, the leading
// keywords that announce it, how its target table is opened, and the steps
// of TDataQuery that parse, prepare and execute it. Every place that treats
// kinds differently reads its row; a kind without a parse step is recognised
// and numbered, then refused by name.
//
// Rows stand in the order the keywords are offered in "expected" errors;
// the alternatives after a first keyword are offered in row order.

#include "db/sql/StatementKinds.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace cairn {

class TDataQuery;

struct TStatementKind {
    using TStep = void (TDataQuery::*)();

    TStatementCode Code;
    std::string_view Name;
    std::string_view First;    // empty: never written (BACKUP, RESTORE)
    std::string_view Seconds;  // the second keywords, blank-separated; empty: the first alone
    // The statement names a table, opened exclusively unless the row (or
    // for EXPORT the statement) says shared.
    bool NamesTable;
    bool Exclusive;
    TStep Parse;    // null: refused
    TStep Prepare;  // null: nothing to prepare
    TStep Execute;
};

std::span<const TStatementKind> StatementKindTable();
// The row of Code; null for a code no kind has.
const TStatementKind* FindStatementKind(std::uint8_t Code);

}  // namespace cairn
