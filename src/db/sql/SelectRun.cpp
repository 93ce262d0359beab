/*
 * Compiles a parsed SELECT against an open table and pushes its rows into a sink. The constructor
 * fixes the plan: whether rows are grouped, what the output columns are, and whether an index can
 * supply the order or a sort is needed. Run then has Scan read and filter the records, and Produce
 * turns each record or group into output values. These go straight to TDelivery, or through its
 * sorter first, and TDelivery applies DISTINCT, OFFSET and the limit. FStopped carries the wish to
 * stop from the delivery back to the scan.
 */
#include "db/sql/SelectRun.h"

#include "db/engine/cairneng.h"
#include "db/sql/DistinctRows.h"
#include "db/sql/ExpressionText.h"
#include "db/sql/FieldValue.h"
#include "db/sql/GroupTable.h"
#include "db/sql/RowSorter.h"
#include "db/sql/TableRows.h"
#include "platform/Platform.h"

namespace cairn {

using harrowmark::platform::SameTextNoCase;
using harrowmark::platform::UpperText;

// Everything after the rows are made: DISTINCT, OFFSET, the limit, the sink.
class TSelectRun::TDelivery {
public:
    // Sorted tells the distinct filter whether equal rows will arrive side by side.
    TDelivery(const TSelectClauses& Select, TResultSink& Sink, bool Sorted) : FSelect(Select), FSink(Sink)
    {
        if (Select.Distinct) FDistinct = std::make_unique<TDistinctRows>(Sorted);
    }

    // False once no more rows are wanted.
    bool Deliver(const std::vector<TSqlValue>& Values)
    {
        // A row the filter does not let through yet is no reason to stop, so the answer is true.
        if (FDistinct && !FDistinct->Take(Values)) return true;
        return Pass(Values);
    }
    // The distinct rows held back, once every row was offered.
    void Finish()
    {
        if (FDistinct && !FStopped && !Done())
            FDistinct->Finish([&](const std::vector<TSqlValue>& Values) { return Pass(Values); });
    }
    // A limit of 0 is done from the start, while -1 never is.
    bool Done() const { return FSelect.Limit >= 0 && FDelivered >= FSelect.Limit; }
    std::uint32_t Delivered() const { return static_cast<std::uint32_t>(FDelivered); }

    // Null when the rows come in their final order or no order was asked for.
    std::unique_ptr<TRowSorter> FSorter;
    // Set by Produce when an unsorted delivery wants no more rows; both loops in Scan test it.
    bool FStopped = false;

private:
    bool Pass(const std::vector<TSqlValue>& Values)
    {
        // Skipped rows count neither as delivered nor toward the limit. DISTINCT has already been
        // applied, so OFFSET skips distinct rows.
        if (FSkipped < FSelect.Offset) {
            ++FSkipped;
            return true;
        }
        // Needed for LIMIT 0, where the test after the sink would come one row too late.
        if (FSelect.Limit >= 0 && FDelivered >= FSelect.Limit) return false;
        ++FDelivered;
        if (!FSink.Row(Values)) return false;
        // Says no together with the last wanted row: with LIMIT 3 the third row returns false, so
        // no fourth has to be read.
        return FSelect.Limit < 0 || FDelivered < FSelect.Limit;
    }

    const TSelectClauses& FSelect;
    TResultSink& FSink;
    std::unique_ptr<TDistinctRows> FDistinct;
    std::int64_t FSkipped = 0;
    std::int64_t FDelivered = 0;
};

TSelectRun::TSelectRun(const TSelectClauses& Select, TDataCursor& Table, const TExpressionVerifier& Verifier)
    : FSelect(Select), FTable(Table), FCompiler(Table.FieldDefinitions(), Verifier)
{
    // Settled before the items and the order are compiled, because both choose between row and
    // group expressions by it.
    FGrouped = !Select.GroupBy.empty() || (Select.Having != nullptr);
    for (const TSelectItem& item : Select.Items)
        if (item.Expression && TExpressionCompiler::HasAggregate(*item.Expression)) FGrouped = true;
    if (Select.Where) {
        // WHERE is tested on single records before any group exists, so it cannot use an
        // aggregate.
        FCompiler.RefuseAggregates(*Select.Where, "WHERE");
        FWhere = FCompiler.CompileRow(*Select.Where);
        if (FWhere->Kind() != TValueKind::Boolean && FWhere->Kind() != TValueKind::Null)
            FCompiler.Error("WHERE needs a condition", *Select.Where);
    }
    // Runs parallel to FGroupKeys: entry i of both comes from the same GROUP BY column.
    std::vector<std::uint16_t> groupFields;
    for (const auto& token : Select.GroupBy) {
        groupFields.push_back(FCompiler.Field(*token).FieldNum);
        FGroupKeys.push_back(FCompiler.CompileRow(*token));
    }
    // Has to come before CompileItems, which compiles the first group expressions.
    FCompiler.SetGroupFields(std::move(groupFields));
    CompileItems();
    if (Select.Having) {
        FHaving = FCompiler.CompileGroup(*Select.Having);
        if (FHaving->Kind() != TValueKind::Boolean && FHaving->Kind() != TValueKind::Null)
            FCompiler.Error("HAVING needs a condition", *Select.Having);
    }
    CompileOrder();
}

TSelectRun::~TSelectRun() = default;

void TSelectRun::CompileItems()
{
    for (const TSelectItem& item : FSelect.Items) {
        // Maps an item to its first output column, as * takes up several. With fields A and B,
        // "SELECT *, A+1 AS C" gives 0 and 2, so ORDER BY C finds column 2.
        FItemColumns.push_back(FColumns.size());
        if (!item.Expression) {
            for (const TFieldDefinition& field : FTable.FieldDefinitions()) {
                // Each field behind a * is compiled as if it had been written out, at the position
                // of the *.
                TExpToken token;
                token.FTokenType = TExpTokenType::etFIELD;
                token.FFieldName = field.FieldName;
                token.FLine = item.Line;
                token.FColumn = item.Column;
                FItems.push_back(FGrouped ? FCompiler.CompileGroup(token) : FCompiler.CompileRow(token));
                FColumns.push_back({field.FieldName, FItems.back()->Kind()});
                FColumnIdentities.push_back(OutputIdentity(token));
            }
            continue;
        }
        FItems.push_back(FGrouped ? FCompiler.CompileGroup(*item.Expression) : FCompiler.CompileRow(*item.Expression));
        std::string name = item.Alias;
        // An unaliased column takes its name from the table definition, not the spelling used in
        // the query.
        if (name.empty() && item.Expression->FTokenType == TExpTokenType::etFIELD)
            name = FCompiler.Field(*item.Expression).FieldName;
        if (name.empty()) name = ExpressionText(*item.Expression);
        FColumns.push_back({name, FItems.back()->Kind()});
        FColumnIdentities.push_back(OutputIdentity(*item.Expression));
    }
}

// Equal for a column written with other quotes or letter case.
std::string TSelectRun::OutputIdentity(const TExpToken& Token) const
{
    // Two spellings of the field numbered 3 both give "#3".
    if (Token.FTokenType == TExpTokenType::etFIELD && Token.FFieldName != "*")
        return "#" + std::to_string(FCompiler.Field(Token).FieldNum);
    return UpperText(ExpressionText(Token));
}

void TSelectRun::CompileOrder()
{
    for (const TOrderItem& item : FSelect.OrderBy) {
        const TExpToken& token = *item.Expression;
        TOrderKey key;
        // A key ends up with either Output, an index into the row's values, or an Expression of
        // its own. ORDER BY 2 gives Output 1.
        if (token.IsIntegerConstant()) {
            const std::int64_t number = std::stoll(token.FValue);
            if (number < 1 || number > static_cast<std::int64_t>(FColumns.size()))
                FCompiler.Error("ORDER BY column number " + token.FValue + " is out of range", token);
            key.Output = static_cast<std::size_t>(number - 1);
        } else if (token.FTokenType == TExpTokenType::etFIELD) {
            // Aliases are tried before table columns, so an alias that equals a field name wins.
            for (std::size_t i = 0; i < FSelect.Items.size() && !key.Output; ++i)
                if (!FSelect.Items[i].Alias.empty() && SameTextNoCase(FSelect.Items[i].Alias, token.FFieldName))
                    key.Output = FItemColumns[i];
        }
        if (!key.Output && FSelect.Distinct) {
            // Rows equal in every column must sort together to be told apart in bounded memory.
            const std::string identity = OutputIdentity(token);
            for (std::size_t i = 0; i < FColumnIdentities.size() && !key.Output; ++i)
                if (FColumnIdentities[i] == identity) key.Output = i;
            if (!key.Output) FCompiler.Error("ORDER BY items must be in the select list of a SELECT DISTINCT", token);
        }
        if (!key.Output) key.Expression = FGrouped ? FCompiler.CompileGroup(token) : FCompiler.CompileRow(token);
        FOrder.push_back(std::move(key));
    }
    // Groups do not come out in index order, so a grouped query sorts without looking for one.
    // FOrder must be complete here, as IndexOrder reads it.
    FSort = !FOrder.empty() && (FGrouped || !IndexGivesOrder());
}

bool TSelectRun::IndexGivesOrder()
{
    TDataTable* table = FTable.DataTable();
    if (table == nullptr) return false;
    const TIndexFile& indexes = table->IndexFile();
    // Slots run from 0 up to and including IndexCount; the first that fits is used.
    for (std::size_t slot = 0; slot <= indexes.IndexCount(); ++slot) {
        if (const std::optional<bool> backward = IndexOrder(indexes.GetIndexDefinition(slot))) {
            FOrderIndex = static_cast<std::uint8_t>(slot);
            FBackward = *backward;
            return true;
        }
    }
    return false;
}

std::optional<bool> TSelectRun::IndexOrder(const TIndexDefinition& Index)
{
    // An ORDER BY may be shorter than the index key, since a leading part of the key is ordered
    // too, but not longer.
    if (FSelect.OrderBy.size() > Index.KeyFieldCount) return std::nullopt;
    std::optional<bool> backward;
    for (std::size_t i = 0; i < FSelect.OrderBy.size(); ++i) {
        const TExpToken& token = *FSelect.OrderBy[i].Expression;
        // An alias may name something other than the field, so a key with an Output is refused.
        // DISTINCT gives each key an Output and therefore always sorts.
        if (token.FTokenType != TExpTokenType::etFIELD || FOrder[i].Output) return std::nullopt;
        // Text keys follow the locale's collation and, in a case-insensitive
        // index, the upper case: neither is the sort's byte order.
        const TFieldDefinition& field = FCompiler.Field(token);
        if (field.FieldNum != Index.KeyFields[i] || field.DataType == TypeChar) return std::nullopt;
        // The per-column flags order the keys; the index's own flag only
        // says that one of them is set.
        const bool flipped = FSelect.OrderBy[i].Descending != Index.KeyDescendingFields[i];
        // The index has to be read in one direction for all keys. With keys A ascending and B
        // descending, ORDER BY A DESC, B flips both and reads backward; ORDER BY A, B flips only B
        // and does not fit.
        if (backward && *backward != flipped) return std::nullopt;
        backward = flipped;
    }
    return backward.value_or(false);
}

std::uint32_t TSelectRun::Run(TResultSink& Sink)
{
    // The sink learns the columns before any row, and so also when the result is empty.
    Sink.Begin(FColumns);
    TDelivery delivery(FSelect, Sink, FSort);
    if (FSort) {
        std::vector<bool> descending;
        // One flag per sort key, in the order in which Produce fills Keys. DISTINCT over two
        // columns with one ORDER BY item needs three.
        for (const TOrderItem& item : FSelect.OrderBy) descending.push_back(item.Descending);
        // Every value a key too, so that equal rows come out side by side.
        if (FSelect.Distinct) descending.resize(descending.size() + FColumns.size(), false);
        // DISTINCT rows are only known after the sort; without it the rows past the limit never show.
        const std::int64_t keep = FSelect.Distinct || FSelect.Limit < 0 ? -1 : FSelect.Offset + FSelect.Limit;
        // LIMIT 10 OFFSET 5 keeps the best 15 rows, of which Pass then skips the first 5.
        delivery.FSorter = std::make_unique<TRowSorter>(std::move(descending), keep);
    }
    Scan(delivery);
    if (delivery.FSorter)
        delivery.FSorter->Finish([&](const TSortRow& Row) { return delivery.Deliver(Row.Values); });
    // Comes after the sorter has handed over its rows, since held back distinct rows may be
    // released only when no more can arrive.
    delivery.Finish();
    Sink.End();
    return delivery.Delivered();
}

void TSelectRun::Scan(TDelivery& Delivery)
{
    std::vector<std::uint8_t> record(FTable.RecordSize());
    TRowContext row;
    row.Table = &FTable;
    std::unique_ptr<TGroupTable> groups;
    if (FGrouped) groups = std::make_unique<TGroupTable>(FCompiler.Aggregates());
    std::vector<TSqlValue> keys(FGroupKeys.size());
    // The index is chosen before the cursor is moved to an end, because it decides which record
    // comes first.
    if (FOrderIndex != FTable.IndexPos()) FTable.SetIndexPos(FOrderIndex);
    if (FBackward) FTable.SetToEnd();
    else FTable.SetToBegin();
    while (!Delivery.FStopped) {
        const std::uint16_t code = FBackward ? FTable.GetPriorRecord(record) : FTable.GetNextRecord(record);
        if (code != ReadOK) break;
        // Checked before any expression reads a field from the record.
        CheckRecordIntact(FTable, record);
        row.Record = record;
        if (FWhere && !IsTrue(FWhere->Evaluate(row))) continue;
        if (groups) {
            // The keys vector is reused: each kept record overwrites the values of the one before.
            for (std::size_t i = 0; i < FGroupKeys.size(); ++i) keys[i] = FGroupKeys[i]->Evaluate(row);
            groups->Add(keys, row);
        } else {
            Produce(row, Delivery);
        }
    }
    if (!groups) return;
    // Without GROUP BY an aggregate query returns a row even if no record matched, such as
    // COUNT(*) over an empty table. With GROUP BY no records means no groups.
    if (FGroupKeys.empty()) groups->EnsureSingleGroup();
    TRowContext groupRow;
    groupRow.Table = &FTable;
    for (const TGroup& group : groups->Groups()) {
        if (Delivery.FStopped) break;
        // These point into the group table, which outlives the loop.
        groupRow.GroupKeys = &group.Keys;
        groupRow.Aggregates = &group.States;
        if (FHaving && !IsTrue(FHaving->Evaluate(groupRow))) continue;
        Produce(groupRow, Delivery);
    }
}

void TSelectRun::Produce(const TRowContext& Row, TDelivery& Delivery)
{
    std::vector<TSqlValue> values;
    values.reserve(FItems.size());
    for (const auto& item : FItems) values.push_back(item->Evaluate(Row));
    // Without a sorter a refusal ends the scan early. With one the scan goes on to the end, as a
    // later record may sort first.
    if (!Delivery.FSorter) {
        if (!Delivery.Deliver(values)) Delivery.FStopped = true;
        return;
    }
    TSortRow sorted;
    for (const TOrderKey& key : FOrder)
        sorted.Keys.push_back(key.Output ? values[*key.Output] : key.Expression->Evaluate(Row));
    // With ORDER BY A, the rows (1,x), (1,y), (1,x) would tie and stay apart. The values as
    // further keys bring the two (1,x) together.
    if (FSelect.Distinct) sorted.Keys.insert(sorted.Keys.end(), values.begin(), values.end());
    // Moved only now, because the keys above are copied from values.
    sorted.Values = std::move(values);
    Delivery.FSorter->Add(std::move(sorted));
}

}  // namespace cairn
