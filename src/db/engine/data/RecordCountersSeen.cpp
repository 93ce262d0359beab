/*
 * Stands in for the table header's counters during a pass over the records, so the header stays
 * untouched until a repair is wanted. Construction copies the header's values, Visit raises the
 * copies, and Findings and Apply compare them with the header as it is at that moment. With a
 * header at 40 and a record holding 42, Findings reports both numbers and Apply stores 42.
 */
#include "db/engine/data/RecordCountersSeen.h"

namespace cairn {

TRecordCountersSeen::TRecordCountersSeen(TRecordCounters& Header)
    : FHeader(Header), FLastRecordID(Header.GetLastRecordID()), FLastAutoIncID(Header.GetLastAutoIncID())
{
}

void TRecordCountersSeen::Visit(const TRecordFormat& Format, std::span<const std::uint8_t> Record)
{
    // Passing *this as the counters sends the setter calls to the copies, not to FHeader.
    Format.AdvanceRecordID(Record, *this);
    Format.AdvanceAutoIncFields(Record, *this);
}

std::vector<std::string> TRecordCountersSeen::Findings() const
{
    std::vector<std::string> Lines;
    if (FLastRecordID != FHeader.GetLastRecordID())
        Lines.push_back("Last record identifier not correct in table header (" +
                        std::to_string(FHeader.GetLastRecordID()) + ", found " + std::to_string(FLastRecordID) + ")");
    if (FLastAutoIncID != FHeader.GetLastAutoIncID())
        Lines.push_back("Last auto-increment value not correct in table header (" +
                        std::to_string(FHeader.GetLastAutoIncID()) + ", found " + std::to_string(FLastAutoIncID) +
                        ")");
    return Lines;
}

void TRecordCountersSeen::Apply() const
{
    if (FLastRecordID != FHeader.GetLastRecordID())
        FHeader.SetLastRecordID(FLastRecordID);
    if (FLastAutoIncID != FHeader.GetLastAutoIncID())
        FHeader.SetLastAutoIncID(FLastAutoIncID);
}

}  // namespace cairn
