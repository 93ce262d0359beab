#pragma once
// The checks cairn-check runs on one table. Each check appends one line per
// finding; none of them writes to the table, only the repair does.

#include <functional>
#include <string>
#include <vector>

#include "db/engine/core/DataEngine.h"
#include "db/engine/data/DataFile.h"
#include "db/engine/data/RecordFormat.h"

namespace cairn::check {

using TFindings = std::vector<std::string>;

// The active and deleted slots of a data file, read once for all checks.
struct TTableRecords {
    std::vector<std::vector<std::uint8_t>> Slots;  // slot N at N - 1
};

// Reads every slot; a slot that cannot be read is a finding and stays empty.
TTableRecords ReadRecords(TDataFile& DataFile, TFindings& Findings);

// Header (the repair findings), the free-record chain, the record count and
// the record hashes.
void CheckDataFile(TDataEngine& Engine, TDataFile& DataFile, const TTableRecords& Records, TFindings& Findings);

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
