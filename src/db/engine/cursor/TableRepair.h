#pragma once
// TTableRepair: brings a table's index file and free-record chain back in
// line with its records, for a table whose index file is damaged or whose
// trees disagree with the records. The records are the truth: the headers
// are repaired (their identifier counters moved up past every identifier
// a record uses), every index tree is emptied and refilled from the active
// records, and the free-record chain is laid anew through the deleted slots.
//
// The repair works from what it mends: the record format the slots are read
// with is built from the repaired header, never from the one it found. A
// record whose bytes no longer match its hash is kept; its hash is mended
// only when every value is valid for its type, and the finding names the
// record and its values either way. A BLOB value whose chain is damaged is
// reported as one the repair cannot fix; its record stays.
//
// Findings and fixes go to the log one line each, in the style of the
// header repairs ("..., error fixed"). The caller holds the table alone (an
// exclusive open, or the table write lock). The data file is changed last,
// and every step can run again on what a failed run left: a repair that
// stops part way (a full disk, a failing write) leaves a table that the
// next repair still brings back.
//
// Memory: one run of slots and the file caches; the trees are built through
// the index file's page cache, the records read in slot order in large runs.
// A tree whose keys come in order (the primary index of most tables, whose
// RecordIDs grow with the slots) is filled page after page; any other is
// filled key by key.

#include "db/engine/blob/BlobCheck.h"
#include "db/engine/core/DataBitmap.h"
#include "db/engine/data/RecordCountersSeen.h"
#include "db/engine/data/RecordFormat.h"
#include "db/engine/data/RecordHashBatch.h"
#include "db/engine/index/IndexFill.h"
#include "db/engine/table/DataTable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cairn {

class TBufferCursor;

class TTableRepair {
public:
    using TLog = std::function<void(const std::string&)>;

    // TableName names the table in the engine's errors.
    TTableRepair(TDataTable& Table, std::string TableName, TBufferCursor* ReadAhead, TLog Log);

    // Runs the repair; true when nothing was found. Raises 8961 when the
    // header holds no field to read the records with, or when the fields
    // give a record length other than the one its sound records have.
    bool Run();

private:
    void RefuseToMoveSoundRecords();
    void RepairHeaders();
    void WalkFreeChain(std::int32_t Head);
    void RelayFreeChain();
    void EmptyIndexes();
    void RebuildFromRecords();
    void RepairSlot(std::int32_t Number, const TRecord& Record);
    void RepairHash(std::int32_t Number, const TMd5Digest& Hash);
    void ChangeSlot(std::int32_t Number, const std::function<void(TRecord&)>& Change);
    void NoteFreeSlot(std::int32_t Number);
    void IndexRecord(std::int32_t Number, std::span<const std::uint8_t> Record);
    void CheckBlobValues();
    void Finish();
    void Log(const std::string& Message);

    TDataTable& FTable;
    std::string FTableName;
    std::optional<TRecordFormat> FFormat;  // from the repaired header
    TBufferCursor* FReadAhead;
    TLog FLog;
    int FFound = 0;
    std::int32_t FActive = 0;
    std::int32_t FLastFree = 0;
    TDataBitmap FOnChain;  // slots on the free chain as found, by number
    bool FChainBroken = false;
    std::optional<TRecordCountersSeen> FCounters;  // the identifiers the records use
    std::vector<TIndexFill> FFills;                // by index slot, while the records are read
    std::optional<TRecordHashBatch> FHashes;       // the active records whose hashes are not yet compared
    std::vector<TBlobFieldReference> FBlobValues;  // of the active records, in slot order
};

}  // namespace cairn
