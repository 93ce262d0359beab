// The data file's part of the table check: header, free-record chain, record
// count and record hashes.

#include <algorithm>
#include <set>

#include "TableCheck.h"
#include "db/engine/data/Record.h"
#include "db/engine/data/RecordLayout.h"

namespace cairn::check {

TTableRecords ReadRecords(TDataFile& DataFile, TFindings& Findings)
{
    TTableRecords Records;
    // Slots the header counts beyond the end of the file are a finding of
    // the header check; a damaged count must not size what is held here.
    const std::int64_t InFile = (DataFile.GetSize() - DataFile.HeaderSize()) / DataFile.RecordLength();
    const std::int32_t Count = static_cast<std::int32_t>(std::clamp<std::int64_t>(InFile, 0, DataFile.IOBlocksUsed()));
    Records.Slots.resize(static_cast<std::size_t>(std::max(Count, 0)));
    for (std::int32_t Number = 1; Number <= Count; ++Number) {
        try {
            TBufferRef Slot;
            if (!DataFile.ReadRecordSlot(nullptr, Number, TBufferedFile::DirectionForward, Slot)) continue;
            const auto Bytes = Slot->Data();
            Records.Slots[static_cast<std::size_t>(Number - 1)].assign(Bytes.begin(), Bytes.end());
        } catch (const std::exception& E) {
            Findings.push_back("Record " + std::to_string(Number) + " cannot be read: " + E.what());
        }
    }
    return Records;
}

namespace {

void CheckFreeChain(TDataFile& DataFile, const TTableRecords& Records, TFindings& Findings)
{
    std::set<std::int32_t> OnChain;
    const std::int32_t Count = static_cast<std::int32_t>(Records.Slots.size());
    std::int32_t Previous = 0;
    for (std::int32_t Number = DataFile.Header().NextFreeRecord; Number != 0;) {
        if (Number < 1 || Number > Count) {
            // The header's own pointer is a finding of the header check.
            if (Previous != 0) Findings.push_back("Invalid next free record pointer in record " + std::to_string(Previous));
            break;
        }
        if (!OnChain.insert(Number).second) {
            Findings.push_back("Record " + std::to_string(Number) + " is on the free record chain more than once");
            break;
        }
        const auto& Slot = Records.Slots[static_cast<std::size_t>(Number - 1)];
        if (Slot.empty()) break;
        if (GetRecordStatus(Slot) != RecordFree)
            Findings.push_back("Record " + std::to_string(Number) + " is on the free record chain but not deleted");
        Previous = Number;
        Number = GetRecordNo(Slot);
    }
    for (std::int32_t Number = 1; Number <= Count; ++Number) {
        const auto& Slot = Records.Slots[static_cast<std::size_t>(Number - 1)];
        if (!Slot.empty() && GetRecordStatus(Slot) == RecordFree && OnChain.count(Number) == 0)
            Findings.push_back("Deleted record " + std::to_string(Number) + " is not on the free record chain");
    }
}

void CheckRecords(TDataEngine& Engine, TDataFile& DataFile, const TTableRecords& Records, TFindings& Findings)
{
    std::int32_t Active = 0;
    std::unique_ptr<TRecordFormat> Format;
    try {
        Format = std::make_unique<TRecordFormat>(Engine, DataFile.TableName(), DataFile.FieldDefinitions(),
                                                 DataFile.RecordLength(), DataFile.LocaleID());
    } catch (const std::exception& E) {
        Findings.push_back(std::string("Record hashes cannot be checked: ") + E.what());
    }
    for (std::size_t i = 0; i < Records.Slots.size(); ++i) {
        const auto& Slot = Records.Slots[i];
        if (Slot.empty()) continue;
        const std::uint8_t Status = GetRecordStatus(Slot);
        const std::string Number = std::to_string(i + 1);
        if (Status == RecordFree) continue;
        if (Status != RecordActive) {
            Findings.push_back("Invalid record status " + std::to_string(Status) + " for record " + Number);
            continue;
        }
        ++Active;
        if (Format && Format->CalcRecordHash(Slot) != GetRecordHash(Slot))
            Findings.push_back("Record hash not correct for record " + Number);
    }
    if (Active != DataFile.RecordCount())
        Findings.push_back("Record count not correct in table header (" + std::to_string(DataFile.RecordCount()) +
                           ", found " + std::to_string(Active) + ")");
}

}  // namespace

void CheckDataFile(TDataEngine& Engine, TDataFile& DataFile, const TTableRecords& Records, TFindings& Findings)
{
    DataFile.RepairHeader(true, [&Findings](const std::string& Message) { Findings.push_back(Message); });
    CheckFreeChain(DataFile, Records, Findings);
    CheckRecords(Engine, DataFile, Records, Findings);
}

}  // namespace cairn::check
