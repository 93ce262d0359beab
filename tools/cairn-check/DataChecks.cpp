// The data file's part of the table check: header, free-record chain, record
// count and record hashes.

#include <algorithm>
#include <optional>

#include "TableCheck.h"
#include "db/engine/data/RecordCountersSeen.h"
#include "db/engine/data/Record.h"
#include "db/engine/data/RecordHashBatch.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/data/SlotScan.h"

namespace cairn::check {

namespace {

// Makes one pass over the slots that the header counts and the file holds, sorts their numbers
// into bitmaps for active, free and unreadable, and hands each active record to the caller's
// visitor on the way. CheckDataFile runs that pass first, since the free chain check and the
// record count both work from the bitmaps. The findings come out in another order than the work:
// unreadable slots, header, free chain, then the status, hash and counter findings held back by
// the pass, and the count last. VisitActiveRecords scans again later and picks its records by the
// same bitmaps.
std::int32_t SlotsToCheck(TDataFile& DataFile)
{
    // Slots the header counts beyond the end of the file are a finding of
    // the header check; a damaged count must not size what is held here.
    const std::int64_t InFile = (DataFile.GetSize() - DataFile.HeaderSize()) / DataFile.RecordLength();
    // The smaller count wins: a header that counts 1000 slots in a file with room for 40 gives 40.
    // The division drops a partly written last slot, and a file shorter than its header gives 0.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(InFile, 0, DataFile.IOBlocksUsed()));
}

// Reads slot Number into Slot; false when it cannot be read.
bool ReadSlot(TDataFile& DataFile, std::int32_t Number, TBufferRef& Slot)
{
    try {
        return DataFile.ReadRecordSlot(nullptr, Number, TBufferedFile::DirectionNone, Slot);
    } catch (const std::exception&) {
        return false;
    }
}

// Every slot from 1 to Count in slot order, read past the cache; Unreadable
// gets a slot that cannot be read and why.
void ScanSlots(TDataFile& DataFile, std::int32_t Count, const TActiveVisit& Slot,
               const std::function<void(std::int32_t, const std::exception&)>& Unreadable)
{
    TSlotScan Scan(DataFile, 1, Count);
    for (std::int32_t Number = 1; Number <= Count; ++Number) {
        TRecord* Read = nullptr;
        try {
            Read = Scan.Next();
        } catch (const std::exception& E) {
            Unreadable(Number, E);
            continue;
        }
        // Called outside the try block, so an exception thrown by the visitor reaches the caller
        // and is not reported as an unreadable slot.
        Slot(Number, Read->Data());
    }
}

class TSlotPass {
public:
    TSlotPass(TDataEngine& Engine, TDataFile& DataFile, TFindings& Findings, const TActiveVisit& Visit)
        : FDataFile(DataFile), FFindings(Findings), FVisit(Visit), FCounters(DataFile)
    {
        // When the record format cannot be built, FFormat stays null and only the hash and counter
        // checks are lost; the slots are still classified and visited.
        try {
            FFormat = std::make_unique<TRecordFormat>(Engine, DataFile.TableName(), DataFile.FieldDefinitions(),
                                                      DataFile.RecordLength(), DataFile.LocaleID());
            // The callback keeps this, so the pass must stay at the address where it was built. A
            // mismatch may be reported later than the Add it belongs to, until a flush.
            FHashes.emplace(*FFormat, [this](std::int32_t Number, const TMd5Digest&) {
                FRecordFindings.push_back("Record hash not correct for record " + std::to_string(Number));
            });
        } catch (const std::exception& E) {
            FRecordFindings.push_back(std::string("Record hashes cannot be checked: ") + E.what());
        }
    }

    // One pass in slot order: unreadable slots are reported at once, the
    // status and hash findings after the free chain's.
    TTableRecords Run(TFindings& RecordFindings)
    {
        TTableRecords Records;
        Records.Count = SlotsToCheck(FDataFile);
        // Bit N stands for slot N and slots start at 1, so 5 slots need 6 bits; bit 0 stays
        // unused.
        for (TDataBitmap* Bits : {&Records.Active, &Records.Free, &Records.Unreadable})
            Bits->Resize(static_cast<std::size_t>(Records.Count) + 1);
        ScanSlots(
            FDataFile, Records.Count,
            [&](std::int32_t Number, std::span<const std::uint8_t> Slot) { Classify(Records, Number, Slot); },
            [&](std::int32_t Number, const std::exception& E) {
                FFindings.push_back("Record " + std::to_string(Number) + " cannot be read: " + E.what());
                Records.Unreadable.Set(static_cast<std::size_t>(Number));
            });
        // The last hashes may still be waiting in the batch; their findings must be in the list
        // before the counter findings follow and the list is moved out.
        FlushHashes();
        const TFindings Counters = FCounters.Findings();
        FRecordFindings.insert(FRecordFindings.end(), Counters.begin(), Counters.end());
        RecordFindings = std::move(FRecordFindings);
        return Records;
    }

private:
    // A slot with an invalid status enters none of the bitmaps, so it is not counted as active,
    // and it is reported again if the free chain leads to it.
    void Classify(TTableRecords& Records, std::int32_t Number, std::span<const std::uint8_t> Slot)
    {
        const std::uint8_t Status = GetRecordStatus(Slot);
        if (Status == RecordFree) {
            Records.Free.Set(static_cast<std::size_t>(Number));
            return;
        }
        if (Status != RecordActive) {
            FlushHashes();  // the findings stay in slot order
            FRecordFindings.push_back("Invalid record status " + std::to_string(Status) + " for record " +
                                      std::to_string(Number));
            return;
        }
        Records.Active.Set(static_cast<std::size_t>(Number));
        if (FFormat) {
            FHashes->Add(Number, Slot);
            FCounters.Visit(*FFormat, Slot);
        }
        FVisit(Number, Slot);
    }

    void FlushHashes()
    {
        if (FHashes) FHashes->Flush();
    }

    TDataFile& FDataFile;
    TFindings& FFindings;
    // Held by reference: the caller's function must outlive the pass.
    const TActiveVisit& FVisit;
    TFindings FRecordFindings;
    std::unique_ptr<TRecordFormat> FFormat;
    std::optional<TRecordHashBatch> FHashes;  // with FFormat
    TRecordCountersSeen FCounters;
};

void CheckFreeChain(TDataFile& DataFile, const TTableRecords& Records, TFindings& Findings)
{
    TDataBitmap OnChain(static_cast<std::size_t>(Records.Count) + 1);
    std::int32_t Previous = 0;
    for (std::int32_t Number = DataFile.Header().NextFreeRecord; Number != 0;) {
        if (Number < 1 || Number > Records.Count) {
            // The header's own pointer is a finding of the header check.
            if (Previous != 0) Findings.push_back("Invalid next free record pointer in record " + std::to_string(Previous));
            break;
        }
        const auto Bit = static_cast<std::size_t>(Number);
        // The bitmap also ends the walk on a loop. With the chain 3, 7, 3 the third step finds bit
        // 3 set, reports record 3 and stops, so there are never more than Count steps.
        if (OnChain.Test(Bit)) {
            Findings.push_back("Record " + std::to_string(Number) + " is on the free record chain more than once");
            break;
        }
        OnChain.Set(Bit);
        TBufferRef Slot;
        // The link to the next slot is lost with this one, so the walk ends here. Free slots
        // further along the chain are then reported below as not on it.
        if (Records.Unreadable.Test(Bit) || !ReadSlot(DataFile, Number, Slot))
            break;
        if (GetRecordStatus(Slot->Data()) != RecordFree)
            Findings.push_back("Record " + std::to_string(Number) + " is on the free record chain but not deleted");
        Previous = Number;
        Number = GetRecordNo(Slot->Data());
    }
    for (auto Number = Records.Free.FindNext(1); Number; Number = Records.Free.FindNext(*Number + 1))
        if (!OnChain.Test(*Number))
            Findings.push_back("Deleted record " + std::to_string(*Number) + " is not on the free record chain");
}

}  // namespace

TTableRecords CheckDataFile(TDataEngine& Engine, TDataFile& DataFile, TFindings& Findings, const TActiveVisit& Visit)
{
    // Kept apart from Findings so that the header and free chain findings, which are made later,
    // can still go in ahead of them.
    TFindings RecordFindings;
    TSlotPass Pass(Engine, DataFile, Findings, Visit);
    const TTableRecords Records = Pass.Run(RecordFindings);
    DataFile.RepairHeader(true, [&Findings](const std::string& Message) { Findings.push_back(Message); });
    CheckFreeChain(DataFile, Records, Findings);
    Findings.insert(Findings.end(), RecordFindings.begin(), RecordFindings.end());
    // Unreadable slots and those with an invalid status are not counted: a header count of 10 with
    // one of the ten records unreadable gives "found 9".
    const auto Active = static_cast<std::int32_t>(Records.Active.Count());
    if (Active != DataFile.RecordCount())
        Findings.push_back("Record count not correct in table header (" + std::to_string(DataFile.RecordCount()) +
                           ", found " + std::to_string(Active) + ")");
    return Records;
}

void VisitActiveRecords(TDataFile& DataFile, const TTableRecords& Records, const TActiveVisit& Visit)
{
    ScanSlots(
        DataFile, Records.Count,
        [&](std::int32_t Number, std::span<const std::uint8_t> Slot) {
            if (Records.Active.Test(static_cast<std::size_t>(Number))) Visit(Number, Slot);
        },
        [](std::int32_t, const std::exception&) {});  // the first pass reported it
}

}  // namespace cairn::check
