#pragma once
// TBlobBuffer: the value of one BLOB field of one record, held open by a
// cursor (TDataCursor::OpenBlob). While it is open the record's field holds
// the buffer's handle, a negative number, in place of the value's first
// block: a block number is never negative, so the record cannot be mistaken
// for one that refers to a chain. Inserting or changing the record stores
// the value of every open buffer it names and closes them all.
//
// TPendingBlob: what an insert or change will store into one BLOB field,
// decided before anything is written.
//
// Not thread-safe: owned by its cursor.

#include "db/engine/blob/BlobValue.h"

#include <cstdint>
#include <vector>

namespace cairn {

enum class TBlobOpenMode : std::uint8_t {
    Read,       // the value can be read
    ReadWrite,  // and replaced with PutBlob
};

struct TBlobBuffer {
    std::int32_t Handle = 0;
    std::uint16_t FieldNum = 0;
    TBlobOpenMode OpenMode = TBlobOpenMode::Read;
    // The stored value the buffer was opened on, as the record named it.
    TBlobReference Reference;
    std::uint8_t Indicator = 0;
    // The record it came from: its slot (0 for a record not yet stored) and
    // identifier, to find the value again when another cursor replaced it.
    std::int32_t RecordNumber = 0;
    std::int32_t RecordID = 0;
    bool Loaded = false;
    bool Dirty = false;
    std::vector<std::uint8_t> Value;
};

struct TPendingBlob {
    std::uint16_t FieldNum = 0;
    // The chain the record had before: reused for the new value, or freed
    // when the value became null.
    TBlobReference Old;
    // The bytes to store, compressed already where the field asks for it;
    // empty: the field becomes null.
    std::vector<std::uint8_t> Stored;
};

}  // namespace cairn
