// Compiling column references, constants and operators.
#include "db/sql/ExpressionCompiler.h"

#include "db/engine/cairneng.h"
#include "db/sql/FieldValue.h"
#include "db/sql/LikePattern.h"
#include "platform/Platform.h"

#include <cmath>

namespace cairn {

using harrowmark::platform::SameTextNoCase;
using harrowmark::platform::UpperText;

namespace {

class TConstantNode final : public TRowExpression {
public:
    // The base class is initialised before FValue, so Value.Kind is read before Value is moved
    // from.
    explicit TConstantNode(TSqlValue Value) : TRowExpression(Value.Kind), FValue(std::move(Value)) {}
    TSqlValue Evaluate(const TRowContext&) const override { return FValue; }
    bool IsConstant() const override { return true; }

private:
    TSqlValue FValue;
};

// Reads a column straight from the record of the row being evaluated, so Row.Record must be set
// whenever such a node runs.
class TFieldNode final : public TRowExpression {
public:
    explicit TFieldNode(const TFieldDefinition& Field) : TRowExpression(FieldValueKind(Field)), FField(Field) {}
    TSqlValue Evaluate(const TRowContext& Row) const override { return ReadFieldValue(FField, Row.Record, Row.Table); }

private:
    // A copy, so the node does not depend on the compiler's field list staying alive.
    TFieldDefinition FField;
};

// A GROUP BY column of a finished group. FIndex is the column's place in FGroupFields, so
// Row.GroupKeys must hold its values in that same order.
class TGroupKeyNode final : public TRowExpression {
public:
    TGroupKeyNode(TValueKind Kind, std::size_t Index) : TRowExpression(Kind), FIndex(Index) {}
    TSqlValue Evaluate(const TRowContext& Row) const override { return (*Row.GroupKeys)[FIndex]; }

private:
    std::size_t FIndex;
};

// Turns the accumulated state of one aggregate into its result. FIndex is the place
// CompileAggregate gave it in FAggregates, and Row.Aggregates must follow that order.
class TAggregateNode final : public TRowExpression {
public:
    TAggregateNode(TValueKind Kind, TAggregateFunction Function, std::size_t Index)
        : TRowExpression(Kind), FFunction(Function), FIndex(Index)
    {
    }
    TSqlValue Evaluate(const TRowContext& Row) const override
    {
        const TAggregateState& state = (*Row.Aggregates)[FIndex];
        switch (FFunction) {
        case TAggregateFunction::Count: return TSqlValue::Integer(state.Count);
        case TAggregateFunction::Sum:
            // With nothing counted SUM and AVG are null, whereas COUNT above gives 0.
            if (state.Count == 0) return TSqlValue::Null();
            return state.WholeSum ? TSqlValue::Integer(state.IntSum) : TSqlValue::Float(state.RealSum);
        case TAggregateFunction::Avg:
            if (state.Count == 0) return TSqlValue::Null();
            // The sum is made a double before dividing, so a whole sum of 7 over 2 values averages
            // 3.5.
            return TSqlValue::Float((state.WholeSum ? static_cast<double>(state.IntSum) : state.RealSum) /
                                    static_cast<double>(state.Count));
        // MIN and MAX both land here; which of the two applies was settled when the state was
        // accumulated.
        default: return state.Extreme;
        }
    }

private:
    TAggregateFunction FFunction;
    std::size_t FIndex;
};

// NOT, and the signs.
class TUnaryNode final : public TRowExpression {
public:
    TUnaryNode(TValueKind Kind, char Op, TRowExpressionPtr Operand)
        : TRowExpression(Kind), FOp(Op), FOperand(std::move(Operand))
    {
    }
    TSqlValue Evaluate(const TRowContext& Row) const override
    {
        TSqlValue value = FOperand->Evaluate(Row);
        // Null stays null under NOT as well as under the signs.
        if (value.IsNull() || FOp == '+') return value;
        if (FOp == 'N') return TSqlValue::Boolean(value.Int == 0);
        if (value.Kind == TValueKind::Float) return TSqlValue::Float(-value.Real);
        // The smallest 64-bit integer has no positive counterpart, so negating it would overflow.
        // It becomes a Float instead, although the node's kind says Integer.
        if (value.Int == INT64_MIN) return TSqlValue::Float(-static_cast<double>(value.Int));
        return TSqlValue::Integer(-value.Int);
    }
    bool IsConstant() const override { return FOperand->IsConstant(); }

private:
    // 'N' for NOT, otherwise the sign itself.
    char FOp;
    TRowExpressionPtr FOperand;
};

// AND and OR in three-valued logic: null is unknown.
class TLogicNode final : public TRowExpression {
public:
    TLogicNode(bool IsAnd, TRowExpressionPtr Left, TRowExpressionPtr Right)
        : TRowExpression(TValueKind::Boolean), FAnd(IsAnd), FLeft(std::move(Left)), FRight(std::move(Right))
    {
    }
    TSqlValue Evaluate(const TRowContext& Row) const override
    {
        const TSqlValue left = FLeft->Evaluate(Row);
        // The left side alone decides: false AND x, true OR x.
        if (!left.IsNull() && (left.Int != 0) != FAnd) return left;
        const TSqlValue right = FRight->Evaluate(Row);
        // The right side can still decide when the left is null: null AND false is false, null OR
        // true is true.
        if (!right.IsNull() && (right.Int != 0) != FAnd) return right;
        if (left.IsNull() || right.IsNull()) return TSqlValue::Null();
        // Neither side decided and neither is null, so both equal FAnd: true AND true is true,
        // false OR false is false.
        return TSqlValue::Boolean(FAnd);
    }
    bool IsConstant() const override { return FLeft->IsConstant() && FRight->IsConstant(); }

private:
    bool FAnd;
    TRowExpressionPtr FLeft, FRight;
};

// Evaluates the four arithmetic operators and ||. CompileOperator has already refused the operand
// kinds that do not fit, so Evaluate chooses its path from the kinds of the values without
// reporting a mismatch.
class TArithmeticNode final : public TRowExpression {
public:
    TArithmeticNode(TValueKind Kind, char Op, TRowExpressionPtr Left, TRowExpressionPtr Right, const TExpToken& At,
                    const TExpressionCompiler& Compiler)
        : TRowExpression(Kind), FOp(Op), FLeft(std::move(Left)), FRight(std::move(Right)), FAt(At),
          FCompiler(Compiler)
    {
    }
    TSqlValue Evaluate(const TRowContext& Row) const override
    {
        const TSqlValue a = FLeft->Evaluate(Row);
        const TSqlValue b = FRight->Evaluate(Row);
        // Comes before every operator, so text || null is null, and null / 0 is null rather than
        // an error.
        if (a.IsNull() || b.IsNull()) return TSqlValue::Null();
        if (FOp == '|') return TSqlValue::OfText(ValueText(a) + ValueText(b));
        if (a.Kind == TValueKind::Date) {
            // A date and a number of days, or the days between two dates.
            if (b.Kind == TValueKind::Date) return TSqlValue::Integer(a.Int - b.Int);
            // Part days are floored, towards the earlier day: adding 1.5 moves the date by 1 day,
            // adding -0.5 moves it back by 1.
            const auto days = static_cast<std::int64_t>(std::floor(b.AsReal()));
            return TSqlValue::Date(static_cast<std::int32_t>(FOp == '+' ? a.Int + days : a.Int - days));
        }
        if (b.Kind == TValueKind::Date) return TSqlValue::Date(static_cast<std::int32_t>(b.Int + a.Int));
        // Whole numbers stay exact while they fit 64 bits. On overflow the code falls through to
        // doubles, so 9223372036854775807 + 1 yields a Float. Division skips this path, which is
        // why 7 / 2 is 3.5.
        if (FKind == TValueKind::Integer && FOp != '/') {
            std::int64_t result = 0;
            const bool overflow = FOp == '+'   ? __builtin_add_overflow(a.Int, b.Int, &result)
                                  : FOp == '-' ? __builtin_sub_overflow(a.Int, b.Int, &result)
                                               : __builtin_mul_overflow(a.Int, b.Int, &result);
            if (!overflow) return TSqlValue::Integer(result);
        }
        const double x = a.AsReal(), y = b.AsReal();
        switch (FOp) {
        case '+': return TSqlValue::Float(x + y);
        case '-': return TSqlValue::Float(x - y);
        case '*': return TSqlValue::Float(x * y);
        default:
            // A constant 1 / 0 raises this during compilation already, because FoldConstant
            // evaluates it there.
            if (y == 0) FCompiler.ExecutionError("Division by zero", FAt);
            return TSqlValue::Float(x / y);
        }
    }
    bool IsConstant() const override { return FLeft->IsConstant() && FRight->IsConstant(); }

private:
    char FOp;
    TRowExpressionPtr FLeft, FRight;
    // References, not copies: the parsed expression and the compiler must both outlive the node,
    // which needs them to report a division by zero.
    const TExpToken& FAt;
    const TExpressionCompiler& FCompiler;
};

enum class TCompareOp : std::uint8_t { Equal,
                                       NotEqual,
                                       Less,
                                       LessOrEqual,
                                       Greater,
                                       GreaterOrEqual };

// The last return takes ">=" and any other text, so a new operator has to be tested above it.
TCompareOp CompareOpOf(const std::string& Op)
{
    if (Op == "=") return TCompareOp::Equal;
    if (Op == "<>") return TCompareOp::NotEqual;
    if (Op == "<") return TCompareOp::Less;
    if (Op == "<=") return TCompareOp::LessOrEqual;
    if (Op == ">") return TCompareOp::Greater;
    return TCompareOp::GreaterOrEqual;
}

// Comparing with null gives null, not false. A null left side returns at once, and the right side
// is then not evaluated.
class TCompareNode final : public TRowExpression {
public:
    TCompareNode(const std::string& Op, TRowExpressionPtr Left, TRowExpressionPtr Right)
        : TRowExpression(TValueKind::Boolean), FOp(CompareOpOf(Op)), FLeft(std::move(Left)), FRight(std::move(Right))
    {
    }
    TSqlValue Evaluate(const TRowContext& Row) const override
    {
        const TSqlValue a = FLeft->Evaluate(Row);
        if (a.IsNull()) return a;
        const TSqlValue b = FRight->Evaluate(Row);
        if (b.IsNull()) return b;
        // One three-way result (negative, zero or positive) serves all six operators.
        const int c = CompareOrdered(a, b);
        switch (FOp) {
        case TCompareOp::Equal: return TSqlValue::Boolean(c == 0);
        case TCompareOp::NotEqual: return TSqlValue::Boolean(c != 0);
        case TCompareOp::Less: return TSqlValue::Boolean(c < 0);
        case TCompareOp::LessOrEqual: return TSqlValue::Boolean(c <= 0);
        case TCompareOp::Greater: return TSqlValue::Boolean(c > 0);
        default: return TSqlValue::Boolean(c >= 0);
        }
    }
    bool IsConstant() const override { return FLeft->IsConstant() && FRight->IsConstant(); }

private:
    TCompareOp FOp;
    TRowExpressionPtr FLeft, FRight;
};

// IS [NOT] NULL, [NOT] LIKE, [NOT] IN, [NOT] BETWEEN.
class TExtendedNode final : public TRowExpression {
public:
    // Op: 'N' IS NULL, 'L' LIKE, 'B' BETWEEN, 'I' IN.
    TExtendedNode(char Op, bool Negated, std::vector<TRowExpressionPtr> Operands)
        : TRowExpression(TValueKind::Boolean), FOp(Op), FNegated(Negated), FOperands(std::move(Operands))
    {
    }
    TSqlValue Evaluate(const TRowContext& Row) const override
    {
        const TSqlValue a = FOperands[0]->Evaluate(Row);
        // Must come before the null test below, since this is the one operator that answers true
        // or false for a null operand. For IS NOT NULL on a null value, true != true gives false.
        if (FOp == 'N') return TSqlValue::Boolean(a.IsNull() != FNegated);
        if (a.IsNull()) return a;
        std::optional<bool> result;
        if (FOp == 'L') {
            const TSqlValue pattern = FOperands[1]->Evaluate(Row);
            if (pattern.IsNull()) return pattern;
            char escape = 0;
            if (FOperands.size() > 2) {
                const TSqlValue e = FOperands[2]->Evaluate(Row);
                // Just the first character counts as the escape; with an empty text, escape stays
                // 0 as it does without an ESCAPE operand.
                if (!e.Text.empty()) escape = e.Text[0];
            }
            result = LikeMatches(ValueText(a), pattern.Text, escape);
        } else if (FOp == 'B') {
            const TSqlValue low = FOperands[1]->Evaluate(Row), high = FOperands[2]->Evaluate(Row);
            if (low.IsNull() || high.IsNull()) return TSqlValue::Null();
            // Both bounds are inclusive. They are not swapped, so BETWEEN 5 AND 1 matches nothing.
            result = CompareOrdered(low, a) <= 0 && CompareOrdered(a, high) <= 0;
        } else {
            bool sawNull = false;
            result = false;
            // Stops at the first match, leaving later items unevaluated.
            for (std::size_t i = 1; i < FOperands.size() && !*result; ++i) {
                const TSqlValue item = FOperands[i]->Evaluate(Row);
                if (item.IsNull()) sawNull = true;
                else result = CompareOrdered(a, item) == 0;
            }
            // A miss is uncertain when an item was null: 3 IN (1, NULL) is null, while 1 IN (1,
            // NULL) is true.
            if (!*result && sawNull) return TSqlValue::Null();
        }
        // Negation touches only a known result. The null returns above bypass it, so 3 NOT IN (1,
        // NULL) stays null.
        return TSqlValue::Boolean(*result != FNegated);
    }

private:
    char FOp;
    bool FNegated;
    std::vector<TRowExpressionPtr> FOperands;
};

}  // namespace

TRowExpressionPtr MakeConstant(TSqlValue Value)
{
    return std::make_unique<TConstantNode>(std::move(Value));
}

// Replaces a node whose operands are all constant by its value, so it is computed once instead of
// for each row. An empty row context is enough, because such a node reads no column, group key or
// aggregate. The new node takes its kind from the value, so a folded 1 = NULL has kind Null rather
// than Boolean.
TRowExpressionPtr FoldConstant(TRowExpressionPtr Node)
{
    if (!Node->IsConstant() || dynamic_cast<TConstantNode*>(Node.get()) != nullptr) return Node;
    TSqlValue value = Node->Evaluate({});
    return MakeConstant(std::move(value));
}

TExpressionCompiler::TExpressionCompiler(std::vector<TFieldDefinition> Fields, const TExpressionVerifier& Verifier)
    : FFields(std::move(Fields)), FVerifier(Verifier)
{
    // RecordID is not part of the field list, so it gets a definition of its own that Field can
    // return like that of an ordinary column.
    FRecordIDField.FieldNum = RecordIDFieldNum;
    FRecordIDField.FieldName = "RecordID";
    FRecordIDField.DataType = TypeInteger;
}

// Reports the error at the place where Token was written. It does not return: Field and Compile
// end in this call without a return value.
void TExpressionCompiler::Error(const std::string& Message, const TExpToken& Token) const
{
    FVerifier.Error(Message, Token.FLine, Token.FColumn);
}

// Compiles for single rows: columns come from the record, and CompileAggregate refuses aggregates
// in this mode.
TRowExpressionPtr TExpressionCompiler::CompileRow(const TExpToken& Token)
{
    FGroupMode = false;
    return Compile(Token);
}

// Compiles for finished groups: a column outside an aggregate must be one of FGroupFields, and
// each aggregate met is appended to FAggregates. If Compile throws, the mode stays set, which is
// harmless to CompileRow as it sets the mode itself.
TRowExpressionPtr TExpressionCompiler::CompileGroup(const TExpToken& Token)
{
    FGroupMode = true;
    auto node = Compile(Token);
    FGroupMode = false;
    return node;
}

// Searches depth first and returns the outermost aggregate on the way, or null. A function missing
// from this list of names also slips past RefuseAggregates.
const TExpToken* TExpressionCompiler::FindAggregate(const TExpToken& Token)
{
    if (Token.FTokenType == TExpTokenType::etFUNC) {
        const std::string name = UpperText(Token.FTokenLiteral);
        if (name == "COUNT" || name == "SUM" || name == "AVG" || name == "MIN" || name == "MAX") return &Token;
    }
    for (const auto& argument : Token.FArgumentExpTokens)
        if (const TExpToken* found = FindAggregate(*argument)) return found;
    return nullptr;
}

void TExpressionCompiler::RefuseAggregates(const TExpToken& Token, const std::string& Clause) const
{
    // The error points at the aggregate itself, not at the start of the expression around it.
    if (const TExpToken* aggregate = FindAggregate(Token))
        Error("Aggregate functions are not allowed in " + Clause, *aggregate);
}

// RecordID is matched first and so hides a table column of that name. The reference points into
// the compiler and is valid only as long as the compiler is.
const TFieldDefinition& TExpressionCompiler::Field(const TExpToken& Token) const
{
    if (SameTextNoCase(Token.FFieldName, "RecordID")) return FRecordIDField;
    for (const TFieldDefinition& field : FFields)
        if (SameTextNoCase(field.FieldName, Token.FFieldName)) return field;
    Error("Column " + Token.FFieldName + " not found", Token);
}

// Operands are compiled before the operator that uses them, so folding works from the inside out:
// 2 + 3 * 4 becomes 2 + 12, then 14. Extended operators and functions are returned without folding
// here.
TRowExpressionPtr TExpressionCompiler::Compile(const TExpToken& Token)
{
    switch (Token.FTokenType) {
    case TExpTokenType::etFIELD: return CompileField(Token);
    case TExpTokenType::etCONST:
    case TExpTokenType::etNULL: return CompileConstant(Token);
    case TExpTokenType::etUNARY:
    case TExpTokenType::etBINARY: return FoldConstant(CompileOperator(Token));
    case TExpTokenType::etCOMPARE: return FoldConstant(CompileCompare(Token));
    case TExpTokenType::etEXTBINARY: return CompileExtended(Token);
    case TExpTokenType::etFUNC: return CompileFunction(Token);
    default: Error("Invalid expression " + Token.FTokenLiteral + " found ", Token);
    }
}

TRowExpressionPtr TExpressionCompiler::CompileField(const TExpToken& Token)
{
    if (!Token.FTableName.empty()) Error("Qualified column names are not supported", Token);
    // The * argument of an aggregate is recognised in CompileAggregate and does not get here.
    if (Token.FFieldName == "*") Error("Invalid expression * found ", Token);
    const TFieldDefinition& field = Field(Token);
    if (FGroupMode && !FInAggregate) {
        // The position found becomes the index into the group's keys: with GROUP BY City, Year,
        // the column Year reads key 1.
        for (std::size_t i = 0; i < FGroupFields.size(); ++i)
            if (FGroupFields[i] == field.FieldNum) return std::make_unique<TGroupKeyNode>(FieldValueKind(field), i);
        Error("Column " + Token.FFieldName + " must be in GROUP BY or inside an aggregate function", Token);
    }
    return std::make_unique<TFieldNode>(field);
}

TRowExpressionPtr TExpressionCompiler::CompileConstant(const TExpToken& Token)
{
    if (Token.FIsParameter) Error("Parameters are not supported here", Token);
    // Null is settled before the data type is looked at, so FValue is not converted for it.
    if (Token.FTokenType == TExpTokenType::etNULL || Token.FIsNull) return MakeConstant(TSqlValue::Null());
    try {
        switch (Token.FDataType) {
        case TypeChar: return MakeConstant(TSqlValue::OfText(Token.FValue));
        // Only the exact upper-case text TRUE gives true.
        case TypeBoolean: return MakeConstant(TSqlValue::Boolean(Token.FValue == "TRUE"));
        case TypeInteger:
        case TypeLargeInt: return MakeConstant(TSqlValue::Integer(TextToInteger(Token.FValue)));
        default: return MakeConstant(TSqlValue::Float(TextToFloat(Token.FValue)));
        }
    } catch (const EConvertError& error) {
        // A conversion error carries no position, so it is raised again with the token's line and
        // column.
        Error(error.what(), Token);
    }
}

// Kind Null passes too, because a NULL operand, or a comparison folded to null, stands for unknown
// in AND, OR and NOT.
void TExpressionCompiler::CheckBoolean(const TRowExpression& Operand, const TExpToken& Token) const
{
    if (Operand.Kind() != TValueKind::Boolean && Operand.Kind() != TValueKind::Null)
        Error(std::string("Expected a BOOLEAN expression but found ") + KindName(Operand.Kind()) + " for " +
                  Token.FTokenLiteral,
              Token);
}

TRowExpressionPtr TExpressionCompiler::CompileOperator(const TExpToken& Token)
{
    const std::string& op = Token.FValue;
    if (Token.FTokenType == TExpTokenType::etUNARY) {
        auto operand = Compile(*Token.FArgumentExpTokens[0]);
        if (op == "NOT") {
            CheckBoolean(*operand, Token);
            return std::make_unique<TUnaryNode>(TValueKind::Boolean, 'N', std::move(operand));
        }
        if (!IsNumberKind(operand->Kind()) && operand->Kind() != TValueKind::Null)
            Error(std::string("Operator ") + op + " cannot take a " + KindName(operand->Kind()) + " value", Token);
        const TValueKind kind = operand->Kind();
        return std::make_unique<TUnaryNode>(kind, op[0], std::move(operand));
    }
    auto left = Compile(*Token.FArgumentExpTokens[0]);
    auto right = Compile(*Token.FArgumentExpTokens[1]);
    if (op == "AND" || op == "OR") {
        CheckBoolean(*left, Token);
        CheckBoolean(*right, Token);
        return std::make_unique<TLogicNode>(op == "AND", std::move(left), std::move(right));
    }
    const TValueKind a = left->Kind(), b = right->Kind();
    TValueKind kind = TValueKind::Null;
    // An untyped NULL counts as a number here, so date + NULL compiles as a Date and evaluates to
    // null.
    const auto number = [](TValueKind K) { return IsNumberKind(K) || K == TValueKind::Null; };
    if (op == "||") {
        // Operands of any kind are accepted, since evaluation converts both to text.
        kind = TValueKind::Text;
    } else if (a == TValueKind::Date && (op == "+" || op == "-") && number(b)) {
        kind = TValueKind::Date;
    } else if (a == TValueKind::Date && op == "-" && b == TValueKind::Date) {
        // Two dates give the days between them: 10 March minus 1 March is 9.
        kind = TValueKind::Integer;
    } else if (b == TValueKind::Date && op == "+" && number(a)) {
        // Adding works in either order, but a number minus a date matches no branch and ends in
        // the error below.
        kind = TValueKind::Date;
    } else if (number(a) && number(b)) {
        // One Float operand makes the result Float, and so does division, even of two integers.
        kind = (a == TValueKind::Float || b == TValueKind::Float || op == "/") ? TValueKind::Float : TValueKind::Integer;
    } else {
        Error(std::string("Operator ") + op + " cannot take " + KindName(a) + " and " + KindName(b) + " values",
              Token);
    }
    return std::make_unique<TArithmeticNode>(kind, op == "||" ? '|' : op[0], std::move(left), std::move(right),
                                             Token, *this);
}

// Converts a text constant to the kind on the other side of a comparison, so that a quoted date
// can be compared with a date column and is converted once, not per row. Text that is not
// constant, and text facing text or null, comes back unchanged. Text that cannot be converted is
// an error at its own token.
TRowExpressionPtr TExpressionCompiler::CoerceConstant(TRowExpressionPtr Operand, TValueKind Kind,
                                                      const TExpToken& Token) const
{
    if (Operand->Kind() != TValueKind::Text || Kind == TValueKind::Text || Kind == TValueKind::Null ||
        !Operand->IsConstant())
        return Operand;
    try {
        return MakeConstant(TextAsKind(Operand->Evaluate({}).Text, Kind));
    } catch (const EConvertError& error) {
        Error(error.what(), Token);
    }
}

TRowExpressionPtr TExpressionCompiler::CompileCompare(const TExpToken& Token)
{
    const TExpToken& leftToken = *Token.FArgumentExpTokens[0];
    const TExpToken& rightToken = *Token.FArgumentExpTokens[1];
    auto left = Compile(leftToken);
    auto right = Compile(rightToken);
    // Either side may hold the literal. At most one conversion takes place, since a left side just
    // converted has taken the right side's kind, which is not text.
    left = CoerceConstant(std::move(left), right->Kind(), leftToken);
    right = CoerceConstant(std::move(right), left->Kind(), rightToken);
    if (!KindsCompare(left->Kind(), right->Kind()))
        Error(std::string("Cannot compare ") + KindName(left->Kind()) + " with " + KindName(right->Kind()), Token);
    return std::make_unique<TCompareNode>(Token.FValue, std::move(left), std::move(right));
}

// Handles IS NULL, LIKE, BETWEEN and IN by bringing them into one operand list: the tested value
// first, then the pattern and optional escape, the two bounds, or the items. TExtendedNode relies
// on that order.
TRowExpressionPtr TExpressionCompiler::CompileExtended(const TExpToken& Token)
{
    std::string op = Token.FValue;
    bool negated = false;
    // NOT stands in the middle here, so the prefix test below would miss it.
    if (op == "IS NOT NULL") {
        op = "IS NULL";
        negated = true;
    } else if (op.starts_with("NOT ")) {
        // Drops the four characters of "NOT ", turning NOT LIKE into LIKE.
        op = op.substr(4);
        negated = true;
    }
    std::vector<TRowExpressionPtr> operands;
    operands.push_back(Compile(*Token.FArgumentExpTokens[0]));
    const TValueKind kind = operands[0]->Kind();
    std::vector<const TExpToken*> rest;
    for (std::size_t i = 1; i < Token.FArgumentExpTokens.size(); ++i) {
        const TExpToken& argument = *Token.FArgumentExpTokens[i];
        // A parenthesised list is unpacked, so IN (1, 2, 3) adds three operands rather than one.
        if (argument.FTokenType == TExpTokenType::etTUPLE)
            for (const auto& item : argument.FArgumentExpTokens) rest.push_back(item.get());
        else
            rest.push_back(&argument);
    }
    for (const TExpToken* argument : rest) {
        auto operand = Compile(*argument);
        if (op == "LIKE") {
            // The escape operand goes through this check as well. The tested value does not, since
            // evaluation turns it into text.
            if (operand->Kind() != TValueKind::Text && operand->Kind() != TValueKind::Null)
                Error("LIKE needs a text pattern", *argument);
        } else {
            // The tested value sets the kind, and text constants among the bounds or items are
            // converted to it.
            operand = CoerceConstant(std::move(operand), kind, *argument);
            if (!KindsCompare(kind, operand->Kind()))
                Error(std::string("Cannot compare ") + KindName(kind) + " with " + KindName(operand->Kind()), *argument);
        }
        operands.push_back(std::move(operand));
    }
    const char code = op == "IS NULL" ? 'N' : op == "LIKE"  ? 'L'
                                          : op == "BETWEEN" ? 'B'
                                                            : 'I';
    return std::make_unique<TExtendedNode>(code, negated, std::move(operands));
}

TRowExpressionPtr TExpressionCompiler::CompileAggregate(const TExpToken& Token, TAggregateFunction Function)
{
    // Refuses aggregates outside group mode and inside one another, as in SUM(COUNT(x)).
    if (!FGroupMode || FInAggregate) Error("Aggregate function " + UpperText(Token.FTokenLiteral) + " not allowed here", Token);
    if (Token.FArgumentExpTokens.size() != 1) Error("Expected one argument for " + UpperText(Token.FTokenLiteral), Token);
    const TExpToken& argument = *Token.FArgumentExpTokens[0];
    TAggregateSpec spec;
    spec.Function = Function;
    spec.Distinct = Token.FValue == "DISTINCT";
    TValueKind kind = TValueKind::Integer;
    // For * no argument is compiled: spec.Argument stays empty and the kind stays Integer.
    const bool all = argument.FTokenType == TExpTokenType::etFIELD && argument.FFieldName == "*";
    if (!all) {
        // While this is set, CompileField reads columns from the record instead of demanding that
        // they be in GROUP BY.
        FInAggregate = true;
        spec.Argument = Compile(argument);
        FInAggregate = false;
        const TValueKind of = spec.Argument->Kind();
        if (Function == TAggregateFunction::Sum || Function == TAggregateFunction::Avg) {
            if (!IsNumberKind(of) && of != TValueKind::Null)
                Error(UpperText(Token.FTokenLiteral) + " needs a number, not a " + KindName(of) + " value", argument);
            // SUM keeps its argument's kind, while AVG is a Float even over integers.
            kind = Function == TAggregateFunction::Avg ? TValueKind::Float : of;
        } else if (Function != TAggregateFunction::Count) {
            kind = of;
        }
    }
    // The node's index is the entry just added: the first aggregate gets 0. The same aggregate
    // written twice gets two entries.
    FAggregates.push_back(std::move(spec));
    return std::make_unique<TAggregateNode>(kind, Function, FAggregates.size() - 1);
}

}  // namespace cairn

namespace cairn {

// For errors met while evaluating, such as a division by zero, where Error serves those found in
// the expression's form.
void TExpressionCompiler::ExecutionError(const std::string& Message, const TExpToken& Token) const
{
    FVerifier.ExecutionError(Message, Token.FLine, Token.FColumn);
}

}  // namespace cairn
