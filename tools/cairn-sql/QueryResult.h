#pragma once
// A SELECT's rows, as the SQL layer delivers them to its result sink, passed
// on to cairn-sql's own sink (ResultSink.h) in the form --format chose:
// each value as the text a query shows it with, null as none.
//
// Built only where the SQL layer has a result sink to connect to.

#if __has_include("db/sql/ResultSink.h")
#define CAIRN_SQL_QUERY_RESULTS 1

#include "ResultSink.h"

#include "db/sql/ResultSink.h"

namespace cairnsql {

class TQueryResult final : public cairn::TResultSink {
public:
    explicit TQueryResult(cairnsql::TResultSink& Sink) : FSink(Sink) {}

    void Begin(const std::vector<cairn::TResultColumn>& Columns) override
    {
        std::vector<TResultColumn> columns;
        for (const cairn::TResultColumn& column : Columns) columns.push_back({column.Name, Kind(column.Kind)});
        FSink.Begin(columns);
    }

    bool Row(const std::vector<cairn::TSqlValue>& Values) override
    {
        std::vector<TResultValue> row;
        for (const cairn::TSqlValue& value : Values)
            row.push_back(value.IsNull() ? TResultValue() : TResultValue(cairn::ValueText(value)));
        return FSink.Row(row);
    }

    void End() override { FSink.End(); }

private:
    static TColumnKind Kind(cairn::TValueKind Kind)
    {
        switch (Kind) {
        case cairn::TValueKind::Integer:
        case cairn::TValueKind::Float: return TColumnKind::Number;
        case cairn::TValueKind::Boolean: return TColumnKind::Boolean;
        case cairn::TValueKind::Date:
        case cairn::TValueKind::Time:
        case cairn::TValueKind::TimeStamp: return TColumnKind::Temporal;
        case cairn::TValueKind::Null:
        case cairn::TValueKind::Text: break;
        }
        return TColumnKind::Text;
    }

    cairnsql::TResultSink& FSink;
};

}  // namespace cairnsql

#endif
