#pragma once
// The integrity check of a BLOB file for cairn-check: it verifies the header
// (the findings of RepairHeader, verify form), walks the free chain and the
// chain of every BLOB field value the records refer to, and reports one
// message line per finding, in the style of the header repair messages.
// It only reads: nothing is fixed and no block is written.
//
// Findings (N block, F field, R record slot):
//   "Invalid free BLOB block pointer in block N"
//   "BLOB block N is on the free BLOB block chain more than once"
//   "BLOB block N is on the free BLOB block chain but not free"
//   "Invalid BLOB block pointer for field F in record R"
//   "BLOB signature not correct for field F in record R"
//   "Invalid next BLOB block pointer in block N for field F in record R"
//   "Invalid previous BLOB block pointer in block N for field F in record R"
//   "Invalid BLOB block length in block N for field F in record R"
//   "Invalid BLOB block header in block N for field F in record R"
//   "BLOB block N for field F in record R is also free"
//   "BLOB block N for field F in record R is used more than once"
//   "BLOB length not correct for field F in record R"
//   "BLOB blocks N to M are neither used nor free" (or "BLOB block N is ...")
//
// Not thread-safe: the caller holds the table (the tools open it alone).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "db/engine/blob/BlobValue.h"
#include "db/engine/data/FieldDefinition.h"

namespace cairn {

class TBlobFile;

// A reference to a BLOB value found in a record.
struct TBlobFieldReference {
    std::int32_t RecordNumber = 0;
    std::string FieldName;
    TBlobReference Reference;
};

// The BLOB fields of an active record image (RecordLength bytes) that refer
// to a chain: the first block number at the field's Offset + 1, the
// signature at Offset + 5. Fields whose bytes lie outside the image are
// skipped.
std::vector<TBlobFieldReference> CollectBlobReferences(const std::vector<TFieldDefinition>& Fields,
                                                       std::span<const std::uint8_t> Record,
                                                       std::int32_t RecordNumber);

// Checks `File` (open) against the references of every active record. With
// `ReferencesComplete`, blocks reached neither from a record nor from the
// free chain are reported as well. Returns the findings; empty when none.
// A chain that cannot be read ends the walk with the finding
// "BLOB chains cannot be checked: " and the error's text.
std::vector<std::string> CheckBlobFile(TBlobFile& File, const std::vector<TBlobFieldReference>& References,
                                       bool ReferencesComplete = true);

}  // namespace cairn
