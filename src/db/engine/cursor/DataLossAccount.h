#pragma once
// The account of what a restructure could not carry over: per kind of loss
// and column (or index) the number of rows or values, in the order each was
// first met. A restructure that loses data without the caller's consent is
// abandoned, and its account says why.

#include "db/engine/cursor/TableStructure.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cairn {

// What exactly was lost; each kind belongs to one cause.
enum class TDataLossKind : std::uint8_t {
    RowNotStored,    // dlUnknown: a row the new table refused for another reason
    DuplicateKey,    // dlKeyViolation: a row that breaks a unique index
    BelowMinimum,    // dlValidityCheckFail: a row with a value below the column's minimum
    AboveMaximum,    // dlValidityCheckFail: ... above its maximum
    MissingValue,    // dlValidityCheckFail: a row without a value in a required column
    DroppedValue,    // dlFieldDeletion: a value of a dropped column
    NotConvertible,  // dlFieldConversion: a value with no counterpart in the new type
    CutText,         // dlFieldConversion: a text cut to the new length
};

TDataLossCause CauseOf(TDataLossKind Kind);

struct TDataLoss {
    TDataLossKind Kind = TDataLossKind::RowNotStored;
    std::string Context;  // the column or index name; empty for RowNotStored
    std::uint32_t Count = 0;
};

struct TRestructureOutcome {
    // The caller did not accept a loss: nothing was changed.
    bool Abandoned = false;
    std::vector<TDataLoss> Losses;
};

// "3 rows with a duplicate key in the index 'Primary'; 50 values of the
// column 'Host' not convertible to the new type".
std::string DescribeDataLosses(const std::vector<TDataLoss>& Losses);

}  // namespace cairn
