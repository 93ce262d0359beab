#pragma once
// A compiled expression of a query: a tree of nodes evaluated against one
// row (a record buffer of the table the query reads) or, in a grouped
// query, against one group (its key values and aggregate states). Every
// node knows the kind of value it yields before any row is read, so type
// faults are found when the statement is prepared, with the position of
// the token that caused them.
//
// Evaluating is const and keeps no state: the same tree serves every row.

#include "db/sql/SqlValue.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace cairn {

class TDataCursor;

// The running state of one aggregate function over one group.
struct TAggregateState {
    std::int64_t Count = 0;  // values counted (rows for COUNT(*))
    bool WholeSum = true;    // the sum so far fits a 64-bit whole number
    std::int64_t IntSum = 0;
    double RealSum = 0;
    TSqlValue Extreme;                     // MIN or MAX so far
    std::unordered_set<std::string> Seen;  // of a DISTINCT aggregate: the values counted, as keys
};

struct TRowContext {
    std::span<const std::uint8_t> Record;  // empty in a group's context
    TDataCursor* Table = nullptr;          // for BLOB values
    const std::vector<TSqlValue>* GroupKeys = nullptr;
    const std::vector<TAggregateState>* Aggregates = nullptr;
};

class TRowExpression {
public:
    explicit TRowExpression(TValueKind Kind) : FKind(Kind) {}
    virtual ~TRowExpression() = default;
    TRowExpression(const TRowExpression&) = delete;
    TRowExpression& operator=(const TRowExpression&) = delete;

    virtual TSqlValue Evaluate(const TRowContext& Row) const = 0;
    // A constant (a literal, or an operator on constants) evaluates without a row.
    virtual bool IsConstant() const { return false; }
    TValueKind Kind() const { return FKind; }

protected:
    TValueKind FKind;
};

using TRowExpressionPtr = std::unique_ptr<TRowExpression>;

// True for Boolean true; null and false are not.
inline bool IsTrue(const TSqlValue& Value) { return Value.Kind == TValueKind::Boolean && Value.Int != 0; }

}  // namespace cairn

namespace cairn {

// A node that yields Value for every row.
TRowExpressionPtr MakeConstant(TSqlValue Value);
// A constant node for Node when it is constant (evaluated once), else Node.
TRowExpressionPtr FoldConstant(TRowExpressionPtr Node);

}  // namespace cairn
