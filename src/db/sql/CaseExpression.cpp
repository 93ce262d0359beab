// Compiling CASE, in its searched form (WHEN condition) and its simple form
// (CASE operand WHEN value), and the one kind its results share.
#include "db/sql/ExpressionCompiler.h"

namespace cairn {

namespace {

// A whole number from a branch whose siblings give real numbers reads as one.
TSqlValue AsKind(TSqlValue Value, TValueKind Kind)
{
    if (Kind == TValueKind::Float && Value.Kind == TValueKind::Integer)
        return TSqlValue::Float(static_cast<double>(Value.Int));
    return Value;
}

// Tests the WHEN parts in order and evaluates the THEN of the first hit only, so later branches
// are not evaluated for that row. FWhens and FThens run in parallel: FThens[i] belongs to
// FWhens[i], and both need the same size.
class TCaseNode final : public TRowExpression {
public:
    TCaseNode(TValueKind Kind, TRowExpressionPtr Operand, std::vector<TRowExpressionPtr> Whens,
              std::vector<TRowExpressionPtr> Thens, TRowExpressionPtr Else)
        : TRowExpression(Kind), FOperand(std::move(Operand)), FWhens(std::move(Whens)), FThens(std::move(Thens)),
          FElse(std::move(Else))
    {
    }
    TSqlValue Evaluate(const TRowContext& Row) const override
    {
        // Evaluated once per row, before the loop, and then compared with every WHEN that is
        // reached. In the searched form it stays null and is not looked at.
        const TSqlValue operand = FOperand ? FOperand->Evaluate(Row) : TSqlValue::Null();
        for (std::size_t i = 0; i < FWhens.size(); ++i) {
            const TSqlValue when = FWhens[i]->Evaluate(Row);
            // A null operand equals nothing, not even a null WHEN.
            const bool hit = FOperand ? !operand.IsNull() && !when.IsNull() && CompareOrdered(operand, when) == 0
                                      : IsTrue(when);
            // FKind is the kind all branches agreed on, but a branch may still give an Integer
            // where it is Float: 1 from a THEN beside a 2.5 in the ELSE comes out as 1.0.
            if (hit) return AsKind(FThens[i]->Evaluate(Row), FKind);
        }
        return FElse ? AsKind(FElse->Evaluate(Row), FKind) : TSqlValue::Null();
    }

private:
    // Null in the searched form; its presence is what tells the two forms apart in Evaluate.
    TRowExpressionPtr FOperand;
    std::vector<TRowExpressionPtr> FWhens, FThens;
    // Null when CASE has no ELSE; a row that hits no WHEN then gives null.
    TRowExpressionPtr FElse;
};

}  // namespace

// Settles one kind for all Values, then writes each coerced expression back through its pointer.
// Tokens must run parallel to Values, as Tokens[i] is where an error on Values[i] is reported.
TValueKind TExpressionCompiler::CommonKind(std::vector<TRowExpressionPtr*> Values,
                                           const std::vector<const TExpToken*>& Tokens, const std::string& Name) const
{
    TValueKind kind = TValueKind::Null;
    for (const TRowExpressionPtr* value : Values) {
        const TValueKind k = (*value)->Kind();
        // The first kind that is not Null counts, and only a Float can replace it, if it is a
        // number kind: Null, Integer, Float ends as Float. Text followed by Float stays Text, and
        // the second loop judges the Float.
        if (k != TValueKind::Null && (kind == TValueKind::Null || (IsNumberKind(kind) && k == TValueKind::Float)))
            kind = k;
    }
    // Needs a second pass, since a late Float can still change the kind that the earlier values
    // are coerced to.
    for (std::size_t i = 0; i < Values.size(); ++i) {
        *Values[i] = CoerceConstant(std::move(*Values[i]), kind, *Tokens[i]);
        const TValueKind k = (*Values[i])->Kind();
        if (k != kind && k != TValueKind::Null && !(IsNumberKind(k) && IsNumberKind(kind)))
            Error(Name + " needs values of one kind", *Tokens[i]);
    }
    return kind;
}

// The arguments lie flat: the operand in the simple form, then WHEN and THEN in pairs, then
// perhaps the ELSE.
TRowExpressionPtr TExpressionCompiler::CompileCase(const TExpToken& Token)
{
    const auto& tokens = Token.FArgumentExpTokens;
    const bool simple = Token.FValue == "SIMPLE";
    std::size_t next = 0;
    TRowExpressionPtr operand;
    if (simple) operand = Compile(*tokens[next++]);
    std::vector<TRowExpressionPtr> whens, thens;
    std::vector<TRowExpressionPtr*> results;
    std::vector<const TExpToken*> resultTokens;
    // A pair needs two tokens, so a single one left over is the ELSE. With six tokens in the
    // simple form the operand is 0, the pairs are 1-2 and 3-4, and the loop stops at next = 5, the
    // ELSE.
    for (; next + 1 < tokens.size(); next += 2) {
        const TExpToken& whenToken = *tokens[next];
        auto when = Compile(whenToken);
        if (simple) {
            when = CoerceConstant(std::move(when), operand->Kind(), whenToken);
            if (!KindsCompare(operand->Kind(), when->Kind()))
                Error(std::string("Cannot compare ") + KindName(operand->Kind()) + " with " + KindName(when->Kind()),
                      whenToken);
        } else {
            CheckBoolean(*when, whenToken);
        }
        whens.push_back(std::move(when));
        thens.push_back(Compile(*tokens[next + 1]));
        resultTokens.push_back(tokens[next + 1].get());
    }
    TRowExpressionPtr otherwise;
    if (next < tokens.size()) {
        otherwise = Compile(*tokens[next]);
        resultTokens.push_back(tokens[next].get());
    }
    // Pointers into thens are taken only now that it has stopped growing, as a push_back could
    // move its elements. THENs first and ELSE last is also the order of resultTokens.
    for (auto& then : thens) results.push_back(&then);
    if (otherwise) results.push_back(&otherwise);
    const TValueKind kind = CommonKind(std::move(results), resultTokens, "CASE");
    return std::make_unique<TCaseNode>(kind, std::move(operand), std::move(whens), std::move(thens),
                                       std::move(otherwise));
}

}  // namespace cairn
