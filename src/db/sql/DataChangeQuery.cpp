// INSERT, UPDATE and DELETE: each row through the cursor's append, modify
// and delete, with their locks, checks and hooks. FRowsAffected counts the
// rows done as they are done, so that a failure in the middle tells how
// many were (they stay done).
#include "db/sql/DataQuery.h"

#include "db/engine/cairneng.h"
#include "db/sql/ExpressionCompiler.h"
#include "db/sql/FieldStore.h"
#include "db/sql/RowSorter.h"
#include "db/sql/SelectRun.h"
#include "db/sql/TableRows.h"

#include <unordered_set>

namespace cairn {

namespace {

// Re-reads and locks the current record; false when it is gone. Another
// process may change it between the read and the lock: then it is read again.
bool LockCurrent(TDataCursor& Table, std::vector<std::uint8_t>& Record)
{
    for (int attempt = 0; attempt < MaxChangeRetries; ++attempt) {
        const std::uint16_t code = Table.GetCurrentRecord(Record, true);
        if (code == ReadOK) return true;
        Table.CancelRecord();
        if (code != CAIRN_KEYORRECDELETED || Table.GetCurrentRecord(Record) != ReadOK) return false;
    }
    return false;
}

// Where the expression's text begins: an operator token stands where the
// operator is written.
const TExpToken& StartOf(const TExpToken& Token)
{
    const bool infix = Token.FTokenType == TExpTokenType::etBINARY || Token.FTokenType == TExpTokenType::etCOMPARE ||
                       Token.FTokenType == TExpTokenType::etEXTBINARY;
    return infix && !Token.FArgumentExpTokens.empty() ? StartOf(*Token.FArgumentExpTokens.front()) : Token;
}

const TExpToken* FirstColumnReference(const TExpToken& Token)
{
    if (Token.FTokenType == TExpTokenType::etFIELD) return &Token;
    for (const auto& argument : Token.FArgumentExpTokens)
        if (const TExpToken* found = FirstColumnReference(*argument)) return found;
    return nullptr;
}

// Appends each row it is given to the target.
class TInsertingSink final : public TResultSink {
public:
    TInsertingSink(std::function<void(const std::vector<TSqlValue>&)> Insert) : FInsert(std::move(Insert)) {}
    void Begin(const std::vector<TResultColumn>&) override {}
    bool Row(const std::vector<TSqlValue>& Values) override
    {
        FInsert(Values);
        return true;
    }

private:
    std::function<void(const std::vector<TSqlValue>&)> FInsert;
};

// Keeps the rows of an INSERT ... SELECT from the table it fills, which must
// not read the rows it adds, in arrival order: a sorter without keys, which
// holds a bounded part of them and spills the rest to temporary files.
class TSpoolingSink final : public TResultSink {
public:
    void Begin(const std::vector<TResultColumn>&) override {}
    bool Row(const std::vector<TSqlValue>& Values) override
    {
        FRows.Add({{}, Values});
        return true;
    }
    TRowSorter FRows{{}, -1};
};

}  // namespace

std::vector<const TFieldDefinition*> TDataQuery::TargetColumns(TDataCursor& Table, TExpressionCompiler& Compiler) const
{
    std::vector<const TFieldDefinition*> fields;
    if (FChange->Columns.empty()) {
        for (const TFieldDefinition& field : Table.FieldDefinitions()) fields.push_back(&field);
        return fields;
    }
    for (const auto& column : FChange->Columns) {
        const TFieldDefinition& field = Compiler.Field(*column);
        if (field.FieldNum == RecordIDFieldNum) Compiler.Error("Column RecordID cannot be written", *column);
        for (const TFieldDefinition* other : fields)
            if (other == &field) Compiler.Error("Column " + field.FieldName + " is named twice", *column);
        fields.push_back(&field);
    }
    return fields;
}

void TDataQuery::StoreValue(TDataCursor& Table, std::vector<std::uint8_t>& Record, const TFieldDefinition& Field,
                            const TSqlValue& Value, const TExpToken& At) const
{
    try {
        StoreFieldValue(Table, Record, Field, Value);
    } catch (const EConvertError& error) {
        const TExpToken& start = StartOf(At);
        FVerifier.ExecutionError(error.what(), start.FLine, start.FColumn);
    }
}

void TDataQuery::ExecuteInsert()
{
    FResultTarget->WithOpenTable([&](TDataCursor& Table) {
        FVerifier.FErrorTableName = Table.ProperTableName();
        TExpressionCompiler targetNames(Table.FieldDefinitions(), FVerifier);
        const std::vector<const TFieldDefinition*> fields = TargetColumns(Table, targetNames);
        std::vector<std::uint8_t> record(Table.RecordSize());
        const TExpToken statementStart = [&] {
            TExpToken at;
            at.FLine = FChange->Line;
            at.FColumn = FChange->Column;
            return at;
        }();
        const auto insert = [&](const std::vector<TSqlValue>& Values, const std::vector<const TExpToken*>& At) {
            Table.InitRecord(record);
            for (std::size_t i = 0; i < fields.size(); ++i)
                StoreValue(Table, record, *fields[i], Values[i], At.empty() ? statementStart : *At[i]);
            Table.AppendRecord(record);
            ++FRowsAffected;
        };
        if (FChange->Source) {
            InsertSelected(Table, fields, [&](const std::vector<TSqlValue>& Values) { insert(Values, {}); });
            return;
        }
        // Values are constants: no row is read for them.
        TExpressionCompiler constants({}, FVerifier);
        std::vector<std::vector<TRowExpressionPtr>> rows;
        for (const auto& row : FChange->Rows) {
            if (row.size() != fields.size())
                constants.Error("Expected " + std::to_string(fields.size()) + " values but found " +
                                    std::to_string(row.size()),
                                *row.front());
            std::vector<TRowExpressionPtr> compiled;
            for (const auto& value : row) {
                if (const TExpToken* column = FirstColumnReference(*value))
                    constants.Error("Column references are not allowed in VALUES", *column);
                compiled.push_back(constants.CompileRow(*value));
            }
            rows.push_back(std::move(compiled));
        }
        std::vector<TSqlValue> values(fields.size());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::vector<const TExpToken*> at;
            for (std::size_t i = 0; i < fields.size(); ++i) {
                values[i] = rows[r][i]->Evaluate({});
                at.push_back(FChange->Rows[r][i].get());
            }
            insert(values, at);
        }
    });
}

void TDataQuery::InsertSelected(TDataCursor& Target, const std::vector<const TFieldDefinition*>& Fields,
                                const std::function<void(const std::vector<TSqlValue>&)>& Insert)
{
    TResultTarget source(*FStatementDirectory, FChange->Source->TableName, false);
    const bool sameTable = source.Table().TableName() == Target.TableName() &&
                           &source.Directory() == &FResultTarget->Directory();
    TSpoolingSink spooled;
    TInsertingSink inserting(Insert);
    source.WithOpenTable([&](TDataCursor& Table) {
        TSelectRun run(*FChange->Source, Table, FVerifier);
        if (run.Columns().size() != Fields.size()) {
            TExpressionCompiler names({}, FVerifier);
            TExpToken at;
            at.FLine = FChange->Line;
            at.FColumn = FChange->Column;
            names.Error("Expected " + std::to_string(Fields.size()) + " columns but the SELECT gives " +
                            std::to_string(run.Columns().size()),
                        at);
        }
        run.Run(sameTable ? static_cast<TResultSink&>(spooled) : inserting);
    });
    spooled.FRows.Finish([&](const TSortRow& Row) {
        Insert(Row.Values);
        return true;
    });
}

void TDataQuery::ExecuteUpdate()
{
    FResultTarget->WithOpenTable([&](TDataCursor& Table) { ChangeRows(Table, false); });
}

void TDataQuery::ExecuteDelete()
{
    FResultTarget->WithOpenTable([&](TDataCursor& Table) { ChangeRows(Table, true); });
}

void TDataQuery::ChangeRows(TDataCursor& Table, bool Delete)
{
    FVerifier.FErrorTableName = Table.ProperTableName();
    TExpressionCompiler compiler(Table.FieldDefinitions(), FVerifier);
    TRowExpressionPtr where;
    if (FChange->Where) {
        compiler.RefuseAggregates(*FChange->Where, "WHERE");
        where = compiler.CompileRow(*FChange->Where);
        if (where->Kind() != TValueKind::Boolean && where->Kind() != TValueKind::Null)
            compiler.Error("WHERE needs a condition", *FChange->Where);
    }
    struct TSet {
        const TFieldDefinition* Field;
        TRowExpressionPtr Value;
        const TExpToken* At;
    };
    std::vector<TSet> sets;
    bool movesKey = false;
    const TIndexDefinition& primary = Table.DataTable()->IndexFile().GetIndexDefinition(0);
    for (const TAssignment& assignment : FChange->Assignments) {
        const TFieldDefinition& field = compiler.Field(*assignment.Column);
        if (field.FieldNum == RecordIDFieldNum) compiler.Error("Column RecordID cannot be written", *assignment.Column);
        compiler.RefuseAggregates(*assignment.Value, "SET");
        for (std::size_t k = 0; k < primary.KeyFieldCount; ++k)
            if (primary.KeyFields[k] == field.FieldNum) movesKey = true;
        sets.push_back({&field, compiler.CompileRow(*assignment.Value), assignment.Value.get()});
    }
    // A row whose primary key changes moves ahead in the index and would be
    // met again: the rows changed are remembered then.
    std::unordered_set<std::int32_t> changed;
    std::vector<std::uint8_t> record(Table.RecordSize());
    std::vector<std::uint8_t> image(Table.RecordSize());
    TRowContext row;
    row.Table = &Table;
    const auto matches = [&] {
        row.Record = record;
        return !where || IsTrue(where->Evaluate(row));
    };
    Table.SetToBegin();
    // After a deletion the cursor stands on the record after it already.
    bool standsOnNext = false;
    for (;;) {
        const std::uint16_t code = standsOnNext ? Table.GetCurrentRecord(record) : Table.GetNextRecord(record);
        standsOnNext = false;
        if (code != ReadOK) break;
        CheckRecordIntact(Table, record);
        if (movesKey && changed.count(GetRecordID(record)) != 0) continue;
        if (!matches() || !LockCurrent(Table, record)) continue;
        if (!matches()) {
            Table.CancelRecord();
            continue;
        }
        try {
            if (Delete) {
                // Found again by its key, which is gone, the cursor stands
                // on the record after it, or after the end.
                const std::vector<std::uint8_t> place = Table.GetBookmark();
                Table.DeleteRecord(record);
                Table.SetToBookmark(place);
                standsOnNext = true;
            } else {
                image = record;
                for (const TSet& set : sets) StoreValue(Table, image, *set.Field, set.Value->Evaluate(row), *set.At);
                if (movesKey) changed.insert(GetRecordID(record));
                Table.ModifyRecord(image);
            }
        } catch (...) {
            Table.CancelRecord();
            throw;
        }
        ++FRowsAffected;
    }
}

}  // namespace cairn
