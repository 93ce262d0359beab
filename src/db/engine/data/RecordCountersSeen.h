#pragma once
// The identifier counters a table's records call for: the header's values,
// moved up past every identifier an active record holds. A record whose
// slot reached the file while its header did not (a writer killed between
// the two writes) leaves the header behind, and the next insert would hand
// that record's identifiers out again, so the check reports it and the
// repair moves the header up.

#include "db/engine/data/RecordFormat.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cairn {

class TRecordCountersSeen final : public TRecordCounters {
public:
    explicit TRecordCountersSeen(TRecordCounters& Header);

    void Visit(const TRecordFormat& Format, std::span<const std::uint8_t> Record);
    // One line per counter the header holds below what the records use.
    std::vector<std::string> Findings() const;
    // Moves the header's counters up to what the records use.
    void Apply() const;

    std::int32_t GetLastRecordID() override { return FLastRecordID; }
    void SetLastRecordID(std::int32_t Value) override { FLastRecordID = Value; }
    std::int32_t GetLastAutoIncID() override { return FLastAutoIncID; }
    void SetLastAutoIncID(std::int32_t Value) override { FLastAutoIncID = Value; }

private:
    TRecordCounters& FHeader;
    std::int32_t FLastRecordID;
    std::int32_t FLastAutoIncID;
};

}  // namespace cairn
