#pragma once
// The order in which a table's files reach the disk after a change, so that a
// reader in another process that sees the data file's new update stamp finds
// everything else already written:
//  1. nothing for a read-only table; inside a transaction only the update
//     stamps of the files whose header write is forced are raised;
//  2. data file: its queued blocks, its header (forced when asked or when
//     anything was written), its field definitions; an operating-system flush
//     when anything was written and it is forced (by the caller or the
//     session); the cache shrunk when asked;
//  3. index file: the same with its own header force;
//  4. BLOB file (when the table has one): blocks and header;
//  5. when the data header was not written but the index or BLOB header was,
//     the data header is written with force (its update stamp moves) and
//     flushed as above.

#include "db/engine/file/BufferedFile.h"

namespace cairn {

struct TTableFiles {
    TBufferedFile* DataFile = nullptr;
    TBufferedFile* IndexFile = nullptr;
    TBufferedFile* BlobFile = nullptr;  // null when the table has no BLOB fields
};

struct TTableFlushOptions {
    bool AdjustBuffers = false;
    bool ForceDataHeader = false;
    bool ForceOSFlush = false;
    bool ForceBlobHeader = false;
    bool ForceIndexHeader = false;
};

void FlushTableFiles(TBufferedFileOwner& Table, const TTableFiles& Files,
                     const TTableFlushOptions& Options);

}  // namespace cairn
