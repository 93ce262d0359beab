/*
 * Collects rows into groups and keeps running aggregate states for each. Add encodes the key
 * values into one string, finds or creates the group through FIndex, and passes the row to Update
 * for each aggregate. The aggregate list is held by reference and sizes each group's states, so it
 * must outlive the table and keep its length.
 */
#include "db/sql/GroupTable.h"

namespace cairn {

namespace {

void AddToSum(TAggregateState& State, const TSqlValue& Value)
{
    if (State.WholeSum && Value.Kind == TValueKind::Integer) {
        std::int64_t sum = 0;
        if (!__builtin_add_overflow(State.IntSum, Value.Int, &sum)) {
            State.IntSum = sum;
            return;
        }
    }
    // On the first non-integer value or overflow the sum moves to double and stays there: 2, 3 and
    // 0.5 give 5, then 5.0, then 5.5.
    if (State.WholeSum) {
        State.RealSum = static_cast<double>(State.IntSum);
        State.WholeSum = false;
    }
    State.RealSum += Value.AsReal();
}

void Update(const TAggregateSpec& Spec, TAggregateState& State, const TRowContext& Row)
{
    if (!Spec.Argument) {
        ++State.Count;
        return;
    }
    TSqlValue value = Spec.Argument->Evaluate(Row);
    if (value.IsNull()) return;
    const bool minOrMax = Spec.Function == TAggregateFunction::Min || Spec.Function == TAggregateFunction::Max;
    // Repeats cannot change a minimum or maximum, so no seen values are kept for those.
    if (Spec.Distinct && !minOrMax) {
        std::string key;
        AppendValueKey(value, key);
        if (!State.Seen.insert(std::move(key)).second) return;
    }
    ++State.Count;
    switch (Spec.Function) {
    case TAggregateFunction::Count: break;
    case TAggregateFunction::Sum:
    case TAggregateFunction::Avg: AddToSum(State, value); break;
    case TAggregateFunction::Min:
    case TAggregateFunction::Max: {
        if (State.Extreme.IsNull()) {
            State.Extreme = std::move(value);
            break;
        }
        const int c = CompareOrdered(value, State.Extreme);
        if (Spec.Function == TAggregateFunction::Min ? c < 0 : c > 0) State.Extreme = std::move(value);
        break;
    }
    }
}

}  // namespace

void TGroupTable::Add(std::vector<TSqlValue>& Keys, const TRowContext& Row)
{
    FKey.clear();
    for (const TSqlValue& key : Keys) AppendValueKey(key, FKey);
    auto [at, inserted] = FIndex.try_emplace(FKey, FGroups.size());
    if (inserted) FGroups.push_back({Keys, std::vector<TAggregateState>(FAggregates.size())});
    TGroup& group = FGroups[at->second];
    for (std::size_t i = 0; i < FAggregates.size(); ++i) Update(FAggregates[i], group.States[i], Row);
}

void TGroupTable::EnsureSingleGroup()
{
    // This group is not entered in FIndex, so call this after the last Add; a later Add would
    // start a second group.
    if (FGroups.empty()) FGroups.push_back({{}, std::vector<TAggregateState>(FAggregates.size())});
}

}  // namespace cairn
