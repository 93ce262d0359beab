/*
 * Lays out query rows as aligned text, holding the first ones until FHeldRows are there or End
 * comes. PrintHeader then switches to direct printing, and the held rows follow it through
 * PrintRow. Begin must come first, as Row and PrintRow index the per-column vectors it fills.
 */
#include "ResultTable.h"

#include "platform/Latin1Text.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <utility>

namespace cairnsql {

namespace {

// Latin-1 text has one character per byte, whatever its UTF-8 length.
std::size_t Width(const std::string& Latin1) { return Latin1.size(); }

}  // namespace

void TResultTable::Begin(const std::vector<cairn::TResultColumn>& Columns)
{
    FColumns = Columns;
    FWidths.clear();
    FRightAligned.clear();
    for (const cairn::TResultColumn& column : Columns) {
        FWidths.push_back(Width(column.Name));
        FRightAligned.push_back(cairn::IsNumberKind(column.Kind));
    }
}

bool TResultTable::Row(const std::vector<cairn::TSqlValue>& Values)
{
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < Values.size(); ++i) {
        cells.push_back(cairn::ValueText(Values[i]));
        // Widths go on growing after the header is out, so a wide late cell also shifts the rows
        // after it.
        FWidths[i] = std::max(FWidths[i], Width(cells.back()));
    }
    ++FRows;
    if (FPrinting) {
        PrintRow(cells);
    } else {
        FHeld.push_back(std::move(cells));
        if (FHeld.size() >= FHeldRows) {
            PrintHeader();
            for (const auto& held : FHeld) PrintRow(held);
            FHeld.clear();
        }
    }
    return static_cast<bool>(FOut);
}

void TResultTable::End()
{
    // A result shorter than FHeldRows is still unprinted here; with no rows, the header, the rule
    // and (0 rows) come out.
    if (!FPrinting) {
        PrintHeader();
        for (const auto& held : FHeld) PrintRow(held);
        FHeld.clear();
    }
    FOut << "(" << FRows << (FRows == 1 ? " row)" : " rows)") << '\n';
}

void TResultTable::PrintHeader()
{
    FPrinting = true;
    std::vector<std::string> names;
    for (const cairn::TResultColumn& column : FColumns) names.push_back(column.Name);
    // Names stand on the left over number columns too, so the flags are cleared for this one
    // PrintRow call and then put back.
    const std::vector<bool> aligned = std::exchange(FRightAligned, std::vector<bool>(FColumns.size(), false));
    PrintRow(names);
    FRightAligned = aligned;
    std::string rule;
    for (std::size_t i = 0; i < FWidths.size(); ++i) rule += (i > 0 ? "-+-" : "") + std::string(FWidths[i], '-');
    FOut << rule << '\n';
}

void TResultTable::PrintRow(const std::vector<std::string>& Cells)
{
    std::string line;
    for (std::size_t i = 0; i < Cells.size(); ++i) {
        if (i > 0) line += " | ";
        // At a width of 5, the text 42 gets a pad of 3, put before it in a number column.
        const std::size_t pad = FWidths[i] > Width(Cells[i]) ? FWidths[i] - Width(Cells[i]) : 0;
        const bool last = i + 1 == Cells.size();
        if (FRightAligned[i]) line += std::string(pad, ' ') + Cells[i];
        else line += Cells[i] + (last ? std::string() : std::string(pad, ' '));
    }
    FOut << harrowmark::platform::Latin1ToUtf8(line) << '\n';
}

}  // namespace cairnsql
