#pragma once
// Prints a query's result on an output stream as an aligned table: a header
// line with the column names, a rule, then one line per row, texts on the
// left and numbers on the right, null as an empty cell, and the count of
// rows at the end. The first rows are held (a bounded number) to measure
// the columns' widths; rows after them are printed at once, widened where
// they need it, so a long result is never held whole.
//
// Texts are ISO-8859-1 and printed as UTF-8.

#include "db/sql/ResultSink.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace cairnsql {

class TResultTable final : public cairn::TResultSink {
public:
    explicit TResultTable(std::ostream& Out, std::size_t HeldRows = 1000) : FOut(Out), FHeldRows(HeldRows) {}

    void Begin(const std::vector<cairn::TResultColumn>& Columns) override;
    bool Row(const std::vector<cairn::TSqlValue>& Values) override;
    void End() override;

private:
    void PrintHeader();
    void PrintRow(const std::vector<std::string>& Cells);

    std::ostream& FOut;
    std::size_t FHeldRows;
    std::vector<cairn::TResultColumn> FColumns;
    std::vector<bool> FRightAligned;
    std::vector<std::size_t> FWidths;
    std::vector<std::vector<std::string>> FHeld;
    bool FPrinting = false;
    std::uint64_t FRows = 0;
};

}  // namespace cairnsql
