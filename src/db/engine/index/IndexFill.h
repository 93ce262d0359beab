#pragma once
// One index of a file filled anew from the table's records, in slot order:
// its key builder, its tree loader and the one buffer every record's key is
// built into, so that a rebuild allocates nothing per record.

#include <cstdint>
#include <span>
#include <vector>

#include "db/engine/index/IndexFile.h"
#include "db/engine/index/KeyBuilder.h"
#include "db/engine/index/TreeLoader.h"

namespace cairn {

struct TIndexFill {
    TKeyBuilder Builder;
    TTreeLoader Loader;
    std::vector<std::uint8_t> Key;

    // Record's key in this index, valid until the next call.
    const std::uint8_t* BuildKey(std::span<const std::uint8_t> Record)
    {
        Builder.GetKeyValues(Record, Key.data());
        return Key.data();
    }
};

// Every index of the file, the primary one first; their trees must be
// empty for the ordered fill to apply (TTreeLoader).
std::vector<TIndexFill> IndexFills(TIndexFile& Index);

}  // namespace cairn
