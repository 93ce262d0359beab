#pragma once
// The checks cairn-check runs on one table. Each check appends one line per
// finding; none of them writes to the table, only the repair does.

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "db/engine/core/DataBitmap.h"
#include "db/engine/core/DataEngine.h"
#include "db/engine/data/DataFile.h"
#include "db/engine/data/RecordFormat.h"

namespace cairn::check {

using TFindings = std::vector<std::string>;

// What the checks remember of the data file's slots: a few bits each (bit N
// for slot N), so that memory follows the file caches, not the table. The
// records themselves are read again, in slot order, by each check that needs
// them.
struct TTableRecords {
    std::int32_t Count = 0;  // slots both counted by the header and in the file
    TDataBitmap Active, Free, Unreadable;
};

// Calls Visit for every active slot in slot order, reading with read-ahead.
using TActiveVisit = std::function<void(std::int32_t Number, std::span<const std::uint8_t> Record)>;
void ForEachActiveRecord(TDataFile& DataFile, const TTableRecords& Records, const TActiveVisit& Visit);

// Header (the repair findings), the free-record chain, the record count and
// the record hashes, in one pass over the slots; returns what it learnt of
// them for the other checks. A slot that cannot be read is a finding.
TTableRecords CheckDataFile(TDataEngine& Engine, TDataFile& DataFile, TFindings& Findings);

// Header and definitions, every tree and the free-page chain, and every
// active record's key present exactly once in every index.
void CheckIndexFile(TDataEngine& Engine, TDataFile& DataFile, const std::string& Path, const TTableRecords& Records,
                    TFindings& Findings);

// Repairs the table (opened exclusively): headers, every index rebuilt from
// the active records, the free-record chain; prints each finding. 0 when
// the repair ran, 2 when the table cannot be opened or the repair failed
// (the reason on standard error).
int RepairTable(const std::string& TablePath);

// Header, free chain and the chains of every BLOB value the records refer to.
void CheckBlobFile(TDataEngine& Engine, TDataFile& DataFile, const std::string& Path, const TTableRecords& Records,
                   TFindings& Findings);

}  // namespace cairn::check
