#pragma once
// A parsed SELECT over one table, as the parser fills it:
//   SELECT [DISTINCT | ALL] [TOP n] item {, item} FROM table
//     [WHERE condition] [GROUP BY column {, column}] [HAVING condition]
//     [ORDER BY key [ASC | DESC] {, key [ASC | DESC]}] [LIMIT n [OFFSET m]]
// An item is * (every column but the hidden ones) or an expression with an
// optional [AS] alias; an ORDER BY key is an expression, an output column's
// alias or name, or its 1-based number. The tokens stay owned here: the
// compiled expressions point into them.

#include "db/sql/ExpToken.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cairn {

struct TSelectItem {
    std::unique_ptr<TExpToken> Expression;  // null for *
    std::string Alias;
    std::uint32_t Line = 0, Column = 0;
};

struct TOrderItem {
    std::unique_ptr<TExpToken> Expression;
    bool Descending = false;
};

struct TSelectClauses {
    bool Distinct = false;
    std::vector<TSelectItem> Items;
    std::string TableName;
    std::unique_ptr<TExpToken> Where;
    std::vector<std::unique_ptr<TExpToken>> GroupBy;
    std::unique_ptr<TExpToken> Having;
    std::vector<TOrderItem> OrderBy;
    std::int64_t Limit = -1;  // TOP or LIMIT; -1 none
    std::int64_t Offset = 0;
};

}  // namespace cairn
