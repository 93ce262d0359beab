#pragma once
// Carrying out one SELECT over one open table: its expressions compiled
// against the table's columns (errors 11949 at the token), then the rows
// read in the order of the table's primary index, forward or backward, one
// at a time through the cursor (which takes the table's read lock only
// while it walks the tree and reads records it has not cached, so writers
// of other processes are never held up for the whole query), filtered,
// grouped, sorted and delivered.
//
// Rows go to the sink as they are found, unless an ORDER BY needs a sort:
// an ORDER BY whose keys are the leading columns of the primary index (not
// text columns, whose index order follows the locale) reads in index order
// instead. Grouping holds one entry per group; DISTINCT a bounded number of
// keys and the rest in a sort (DistinctRows.h), and under an ORDER BY only
// the run of equal rows, so its ORDER BY names output columns; a sort a
// bounded part of the rows it sorts and the rest in temporary files
// (RowSorter.h).

#include "db/sql/ExpressionCompiler.h"
#include "db/sql/ResultSink.h"
#include "db/sql/SelectClauses.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cairn {

class TDataCursor;

class TSelectRun {
public:
    TSelectRun(const TSelectClauses& Select, TDataCursor& Table, const TExpressionVerifier& Verifier);
    ~TSelectRun();

    const std::vector<TResultColumn>& Columns() const { return FColumns; }
    // Delivers the result to Sink; returns the rows delivered.
    std::uint32_t Run(TResultSink& Sink);

private:
    struct TOrderKey {
        std::optional<std::size_t> Output;  // an output column
        TRowExpressionPtr Expression;       // else this
    };
    class TDelivery;

    void CompileItems();
    std::string OutputIdentity(const TExpToken& Token) const;
    void CompileOrder();
    // Whether the primary index gives the ORDER BY; sets FBackward.
    bool IndexGivesOrder();
    void Scan(TDelivery& Delivery);
    void Produce(const TRowContext& Row, TDelivery& Delivery);

    const TSelectClauses& FSelect;
    TDataCursor& FTable;
    TExpressionCompiler FCompiler;
    bool FGrouped = false;
    std::vector<TResultColumn> FColumns;
    std::vector<std::size_t> FItemColumns;       // the first output column of each select item
    std::vector<std::string> FColumnIdentities;  // of each output column, for ORDER BY under DISTINCT
    std::vector<TRowExpressionPtr> FItems;
    TRowExpressionPtr FWhere;
    TRowExpressionPtr FHaving;
    std::vector<TRowExpressionPtr> FGroupKeys;
    std::vector<TOrderKey> FOrder;
    bool FSort = false;
    bool FBackward = false;
};

}  // namespace cairn
