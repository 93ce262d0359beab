#pragma once
// The order in which a table's files reach the disk after a change. The data
// header is the commit point: a reader in another process that sees its new
// update stamp finds everything else already written, and a flush that fails
// before it leaves the data file's header, which holds the counters and the
// free chain, as it was.
//  1. nothing for a read-only table; inside a transaction only the update
//     stamps of the files whose header write is forced are raised;
//  2. the data file's queued blocks (record slots);
//  3. the BLOB file (when the table has one): blocks, header (when it
//     changed or is forced);
//  4. the index file: pages, header (when it changed or is forced), index
//     definitions;
//  5. the data file's field definitions and header, the header forced when
//     asked or when anything else was written, so its stamp always moves.
// Each file is flushed to the operating system after its writes when that is
// forced (by the caller or the session); the caches shrink last when asked.
// With a journal, the whole flush is one change: the original images of the
// headers and queued blocks go to the journal with one write before the
// first of these writes, the change commits with the data header, and a
// failed write puts the files back as they were (the caches are then dropped
// and the headers read again, so nothing of the change stays in memory).

#include "db/engine/file/BufferedFile.h"

namespace cairn {

struct TTableFiles {
    TBufferedFile* DataFile = nullptr;
    TBufferedFile* IndexFile = nullptr;
    TBufferedFile* BlobFile = nullptr;  // null when the table has no BLOB fields
    TWriteJournal* Journal = nullptr;   // null: the table keeps no journal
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
