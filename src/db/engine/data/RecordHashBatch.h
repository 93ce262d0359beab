#pragma once
// TRecordHashBatch: the stored hashes of many records compared with their
// bytes, a batch of Md5LaneCount records at a time (Md5Lanes), for passes
// over a whole table. A record handed to Add is compared once the batch is
// full or flushed; Wrong is called, in the order of Add, for each record
// whose stored hash differs, with the hash its bytes give. Not thread-safe.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "db/engine/core/Md5Lanes.h"
#include "db/engine/data/RecordFormat.h"

namespace cairn {

class TRecordHashBatch {
public:
    using TWrong = std::function<void(std::int32_t Number, const TMd5Digest& Hash)>;

    // Format is the table's and outlives the batch.
    TRecordHashBatch(const TRecordFormat& Format, TWrong Wrong);

    // Record is a slot of the table, copied: it need not outlive the call.
    void Add(std::int32_t Number, std::span<const std::uint8_t> Record);
    // Compares the records added since the last comparison. Wrong may call
    // Flush again, which then finds nothing left to compare.
    void Flush();

private:
    const TRecordFormat& FFormat;
    TWrong FWrong;
    std::size_t FCount = 0;
    std::vector<std::uint8_t> FImages;  // Md5LaneCount records of RecordLength bytes
    std::array<std::int32_t, Md5LaneCount> FNumbers{};
    std::array<TMd5Digest, Md5LaneCount> FStored{};
};

}  // namespace cairn
