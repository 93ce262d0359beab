#pragma once
// What a statement checks on each row the cursor hands it.

#include "db/engine/cairneng.h"

#include <span>

namespace cairn {

// The index led to a slot that holds no active record (its status byte is
// damaged): the query stops with the engine's error for a damaged file
// rather than read garbage as values.
inline void CheckRecordIntact(const TDataCursor& Table, std::span<const std::uint8_t> Record)
{
    if (Record[RecordStatusOffset] != RecordActive) Table.CheckError(CAIRN_FILECORRUPT);
}

}  // namespace cairn
