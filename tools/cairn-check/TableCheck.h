#pragma once
// The checks cairn-check runs on one table. Each check appends one line per
// finding; none of them writes to the table, only the repair does.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "db/engine/core/DataBitmap.h"
#include "db/engine/core/DataEngine.h"
#include "db/engine/data/DataFile.h"
#include "db/engine/blob/BlobCheck.h"
#include "db/engine/data/RecordFormat.h"
#include "db/engine/index/IndexFile.h"

namespace cairn::check {

using TFindings = std::vector<std::string>;

// What the checks remember of the data file's slots: a few bits each (bit N
// for slot N), so that memory follows the file caches, not the table. The
// records themselves are read again, in slot order, by a check that needs
// them once more.
struct TTableRecords {
    std::int32_t Count = 0;  // slots both counted by the header and in the file
    TDataBitmap Active, Free, Unreadable;
};

// Called for every active record during the data file's pass.
using TActiveVisit = std::function<void(std::int32_t Number, std::span<const std::uint8_t> Record)>;

// Header (the repair findings), the free-record chain, the record count and
// the record hashes, in one pass over the slots in slot order read in large
// runs, handing each active record to Visit; returns what it learnt of the
// slots. A slot that cannot be read is a finding.
TTableRecords CheckDataFile(TDataEngine& Engine, TDataFile& DataFile, TFindings& Findings, const TActiveVisit& Visit);

// Another pass over the active records that the first one found, in slot order.
void VisitActiveRecords(TDataFile& DataFile, const TTableRecords& Records, const TActiveVisit& Visit);

// The index file's part: CheckStructure (header and definitions, every tree
// and the free-page chain) before the data file's pass, CheckRecord for
// every active record during it (its key present in every sound index,
// pointing at it), Finish after it, which appends the findings in that
// order, index by index.
//
// The keys are checked without a lookup per record: the pass sums up the
// records' keys as the tree walk summed up the trees' entries
// (TKeyFingerprint). Only when the two disagree does NeedsLookups ask for
// a second pass, LookUpRecord for every active record, which looks each key
// up to say which records are wrong.
class TIndexCheck {
public:
    TIndexCheck(TDataEngine& Engine, TDataFile& DataFile, std::string Path);
    ~TIndexCheck();
    void CheckStructure();
    void CheckRecord(std::int32_t Number, std::span<const std::uint8_t> Record);
    bool NeedsLookups() const;
    void LookUpRecord(std::int32_t Number, std::span<const std::uint8_t> Record);
    void Finish(const TTableRecords& Records, TFindings& Findings);

private:
    struct TKeyCheck;
    std::string FPath;
    std::unique_ptr<TIndexFile> FFile;
    TFindings FFindings, FFreeFindings;
    std::vector<std::pair<std::size_t, TFindings>> FTreeFindings;  // by index slot
    std::vector<TKeyCheck> FKeyChecks;
    bool FRecordsUnreadable = false;  // no record format fits the data header
};

// Every check of the table whose data file is open (TablePath is
// FOLDER/TABLE), findings in the files' order.
TFindings CheckTable(TDataEngine& Engine, TDataFile& DataFile, const std::string& TablePath);

// Repairs the table (opened exclusively): headers, every index rebuilt from
// the active records, the free-record chain; prints each finding. 0 when
// the repair ran, 2 when the table cannot be opened or the repair failed
// (the reason on standard error).
int RepairTable(const std::string& TablePath, const std::string* Password);
// Opens the table as any process would, which finishes or undoes a change
// that a killed writer left in the table's journal; nothing when the table
// has no journal, or cannot be opened for writing.
void PlayBackJournal(const std::string& TablePath, const std::string* Password);

// The BLOB references of the active records, gathered during the data pass
// (tables with BLOB fields only).
struct TBlobReferences {
    std::vector<TBlobFieldReference> References;
    void Collect(const TDataFile& DataFile, std::int32_t Number, std::span<const std::uint8_t> Record);
};

// Header, free chain and the chains of every BLOB value the records refer to.
void CheckBlobFile(TDataEngine& Engine, TDataFile& DataFile, const std::string& Path, const TTableRecords& Records,
                   const TBlobReferences& References, TFindings& Findings);

}  // namespace cairn::check
