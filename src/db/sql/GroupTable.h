#pragma once
// The groups of a grouped query: for each distinct combination of the
// grouping values, in the order first met, those values and one state per
// aggregate. Memory grows with the groups, never with the rows (a DISTINCT
// aggregate also holds its group's distinct values).

#include "db/sql/ExpressionCompiler.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace cairn {

struct TGroup {
    std::vector<TSqlValue> Keys;
    std::vector<TAggregateState> States;
};

class TGroupTable {
public:
    explicit TGroupTable(const std::vector<TAggregateSpec>& Aggregates) : FAggregates(Aggregates) {}

    // Adds the row to the group of Keys (made when new).
    void Add(std::vector<TSqlValue>& Keys, const TRowContext& Row);
    // Makes the one group of a query that aggregates without GROUP BY, so
    // that no rows still give one result row.
    void EnsureSingleGroup();
    const std::vector<TGroup>& Groups() const { return FGroups; }

private:
    const std::vector<TAggregateSpec>& FAggregates;
    std::unordered_map<std::string, std::size_t> FIndex;
    std::vector<TGroup> FGroups;
    std::string FKey;
};

}  // namespace cairn
