#pragma once
// Turns parsed expressions (TExpToken trees) into row expressions over the
// columns of one table. Column names compare without letter case; the
// hidden RecordID is a column too.
//
// In a grouped query the compiler runs in group mode: aggregate calls
// (COUNT, SUM, AVG, MIN, MAX, each also over DISTINCT values) become references to the group's aggregate
// states, whose arguments are compiled as row expressions and kept in
// Aggregates() in order; a column outside an aggregate must be one of the
// grouping columns and reads the group's key. In row mode an aggregate is
// an error.
//
// Errors are parse errors (11949) at the offending token: an unknown
// column, an unknown or unsupported function, a wrong number of
// arguments, operands of kinds the operator does not take, a text that is
// no literal of the kind it is compared with.

#include "db/engine/cairneng.h"
#include "db/sql/ExpToken.h"
#include "db/sql/ExpressionVerifier.h"
#include "db/sql/RowExpression.h"

#include <string>
#include <vector>

namespace cairn {

enum class TAggregateFunction : std::uint8_t { Count,
                                               Sum,
                                               Avg,
                                               Min,
                                               Max };

struct TAggregateSpec {
    TAggregateFunction Function = TAggregateFunction::Count;
    bool Distinct = false;       // each distinct value counts once (COUNT, SUM, AVG)
    TRowExpressionPtr Argument;  // null for COUNT(*)
};

class TExpressionCompiler {
public:
    // Fields: the table's stored fields. Verifier raises the errors.
    TExpressionCompiler(std::vector<TFieldDefinition> Fields, const TExpressionVerifier& Verifier);

    TRowExpressionPtr CompileRow(const TExpToken& Token);
    // Group mode; GroupFields are the field numbers of the grouping columns.
    void SetGroupFields(std::vector<std::uint16_t> GroupFields) { FGroupFields = std::move(GroupFields); }
    TRowExpressionPtr CompileGroup(const TExpToken& Token);
    std::vector<TAggregateSpec>& Aggregates() { return FAggregates; }

    // The stored field a column reference names (RecordID: the hidden
    // field); the error for an unknown column.
    const TFieldDefinition& Field(const TExpToken& Token) const;
    // Token or the first aggregate call inside it; null when there is none.
    static const TExpToken* FindAggregate(const TExpToken& Token);
    static bool HasAggregate(const TExpToken& Token) { return FindAggregate(Token) != nullptr; }
    // Raises "Aggregate functions are not allowed in <Clause>" at the first one in Token.
    void RefuseAggregates(const TExpToken& Token, const std::string& Clause) const;
    // Converts a text constant compared with a value of Kind into that kind.
    TRowExpressionPtr CoerceConstant(TRowExpressionPtr Operand, TValueKind Kind, const TExpToken& Token) const;
    [[noreturn]] void Error(const std::string& Message, const TExpToken& Token) const;
    // The execution error (11950) for a fault found while rows are read.
    [[noreturn]] void ExecutionError(const std::string& Message, const TExpToken& Token) const;

private:
    TRowExpressionPtr Compile(const TExpToken& Token);
    TRowExpressionPtr CompileField(const TExpToken& Token);
    TRowExpressionPtr CompileConstant(const TExpToken& Token);
    TRowExpressionPtr CompileOperator(const TExpToken& Token);
    TRowExpressionPtr CompileCompare(const TExpToken& Token);
    TRowExpressionPtr CompileExtended(const TExpToken& Token);
    TRowExpressionPtr CompileFunction(const TExpToken& Token);
    TRowExpressionPtr CompileAggregate(const TExpToken& Token, TAggregateFunction Function);
    TRowExpressionPtr CompileCase(const TExpToken& Token);
    // The kind the Values share (whole and real numbers: real), text
    // constants among them made that kind; else the error "<Name> needs
    // values of one kind" at the first that differs.
    TValueKind CommonKind(std::vector<TRowExpressionPtr*> Values, const std::vector<const TExpToken*>& Tokens,
                          const std::string& Name) const;
    void CheckBoolean(const TRowExpression& Operand, const TExpToken& Token) const;

    std::vector<TFieldDefinition> FFields;
    TFieldDefinition FRecordIDField;
    const TExpressionVerifier& FVerifier;
    bool FGroupMode = false;
    bool FInAggregate = false;
    std::vector<std::uint16_t> FGroupFields;
    std::vector<TAggregateSpec> FAggregates;
};

}  // namespace cairn
