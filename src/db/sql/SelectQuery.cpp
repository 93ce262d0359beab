// SELECT: preparing and executing.
#include "db/sql/DataQuery.h"

#include "db/sql/SelectRun.h"

namespace cairn {

namespace {

// Takes the rows of a query nobody reads: they are counted only.
class TDiscardingSink final : public TResultSink {
public:
    void Begin(const std::vector<TResultColumn>&) override {}
    bool Row(const std::vector<TSqlValue>&) override { return true; }
};

}  // namespace

void TDataQuery::ExecuteSelect()
{
    TDiscardingSink discard;
    TResultSink& sink = FResultSink != nullptr ? *FResultSink : discard;
    FResultTarget->WithOpenTable([&](TDataCursor& Table) {
        FVerifier.FErrorTableName = Table.ProperTableName();
        TSelectRun run(*FSelect, Table, FVerifier);
        FRowsAffected = run.Run(sink);
    });
}

}  // namespace cairn
