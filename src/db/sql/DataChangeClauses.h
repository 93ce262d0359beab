#pragma once
// Parsed INSERT, UPDATE and DELETE:
//   INSERT INTO table [( column {, column} )] VALUES ( value {, value} ) {, ( ... )}
//   INSERT INTO table [( column {, column} )] SELECT ...
//   UPDATE table SET column = value {, column = value} [WHERE condition]
//   DELETE FROM table [WHERE condition]
// Without a column list an INSERT fills the columns in their order.

#include "db/sql/SelectClauses.h"

#include <memory>
#include <utility>
#include <vector>

namespace cairn {

struct TAssignment {
    std::unique_ptr<TExpToken> Column;
    std::unique_ptr<TExpToken> Value;
};

struct TDataChangeClauses {
    std::string TableName;
    std::vector<std::unique_ptr<TExpToken>> Columns;
    std::vector<std::vector<std::unique_ptr<TExpToken>>> Rows;
    std::unique_ptr<TSelectClauses> Source;
    std::vector<TAssignment> Assignments;
    std::unique_ptr<TExpToken> Where;
    std::uint32_t Line = 0, Column = 0;  // where the statement began
};

}  // namespace cairn
