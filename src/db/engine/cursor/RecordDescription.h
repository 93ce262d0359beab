#pragma once
// A record as the repair reports it when its bytes no longer match its hash:
// its identifier and the text of every stored field, and whether each value
// is one its type allows (a null indicator of 0 or 1, a Boolean of 0 or 1, a
// date, time or number that can be read). The repair mends the hash of such
// a record only when every value is valid.

#include "db/engine/data/RecordFormat.h"

#include <cstdint>
#include <span>
#include <string>

namespace cairn {

struct TRecordDescription {
    std::string Text;  // "RecordID 3; Id 3, Host 'host3', ..."
    bool ValuesValid = true;
};

TRecordDescription DescribeRecord(const TRecordFormat& Format, std::span<const std::uint8_t> Record);

}  // namespace cairn
