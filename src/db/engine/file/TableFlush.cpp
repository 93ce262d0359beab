#include "db/engine/file/TableFlush.h"

namespace cairn {
namespace {

struct TFileFlush {
    bool Blocks = false;
    bool Header = false;
    bool Definitions = false;
    bool Any() const { return Blocks || Header || Definitions; }
};

void OSFlush(TBufferedFile& File, const TFileFlush& Wrote, bool ForceOSFlush)
{
    if (ForceOSFlush && Wrote.Any())
        File.Flush();
}

// Blocks, then header and definitions of a file other than the data file;
// true when anything was written. Its header is written when it changed or
// is forced: other processes learn of changed blocks from the data header.
bool FlushWholeFile(TBufferedFile& File, bool ForceHeader, bool ForceOSFlush)
{
    TFileFlush wrote;
    wrote.Blocks = File.FlushBuffers();
    wrote.Header = File.WriteHeader(ForceHeader);
    wrote.Definitions = File.WriteDefinitions();
    OSFlush(File, wrote, ForceOSFlush);
    return wrote.Any();
}

// Whether a flush has blocks to write or a header it must write (a header
// that is merely dirty is journaled when its write comes).
bool WillWrite(const TTableFiles& Files, const TTableFlushOptions& Options)
{
    if (Options.ForceDataHeader || Options.ForceIndexHeader || Options.ForceBlobHeader)
        return true;
    for (const TBufferedFile* file : {Files.DataFile, Files.BlobFile, Files.IndexFile}) {
        if (file != nullptr && file->IsOpen() && file->HoldsDirtyBuffers())
            return true;
    }
    return false;
}

// Every queued write of the table, the data header last.
void WriteInOrder(const TTableFiles& Files, const TTableFlushOptions& Options, bool ForceBufferFlush)
{
    const bool osFlush = Options.ForceOSFlush || ForceBufferFlush;
    TFileFlush data;
    if (Files.DataFile != nullptr)
        data.Blocks = Files.DataFile->FlushBuffers();
    bool otherWrites = false;
    if (Files.BlobFile != nullptr)
        otherWrites |= FlushWholeFile(*Files.BlobFile, Options.ForceBlobHeader, osFlush);
    if (Files.IndexFile != nullptr)
        otherWrites |= FlushWholeFile(*Files.IndexFile, Options.ForceIndexHeader, osFlush);
    if (Files.DataFile != nullptr) {
        // The commit point: other processes watch this stamp alone, so it
        // moves whenever anything else moved, and only after all of it.
        TBufferedFile& file = *Files.DataFile;
        data.Definitions = file.WriteDefinitions();
        // Where the system is asked to flush, the slots reach the disk before
        // the header that counts them: a power cut then leaves either the new
        // header with all it counts, or the old one.
        OSFlush(file, data, osFlush);
        TFileFlush header;
        header.Header = file.WriteHeader(Options.ForceDataHeader || data.Any() || otherWrites);
        OSFlush(file, header, osFlush);
    }
}

// After a failed flush was undone: the caches hold what the files no longer do.
void DropChange(const TTableFiles& Files) noexcept
{
    for (TBufferedFile* file : {Files.DataFile, Files.BlobFile, Files.IndexFile}) {
        if (file == nullptr || !file->IsOpen())
            continue;
        try {
            file->FreeBuffers();
            file->ReadHeader();
        } catch (...) {
            // The caller drops and reads again on its failure path as well.
        }
    }
}

}  // namespace

void FlushTableFiles(TBufferedFileOwner& Table, const TTableFiles& Files,
                     const TTableFlushOptions& Options)
{
    if (Table.ReadOnly())
        return;
    if (Table.InTransaction()) {
        if (Options.ForceDataHeader && Files.DataFile != nullptr)
            Files.DataFile->UpdateHeaderStamp();
        if (Options.ForceIndexHeader && Files.IndexFile != nullptr)
            Files.IndexFile->UpdateHeaderStamp();
        if (Options.ForceBlobHeader && Files.BlobFile != nullptr)
            Files.BlobFile->UpdateHeaderStamp();
        return;
    }
    TWriteJournal* journal = Files.Journal;
    if (journal != nullptr && WillWrite(Files, Options)) {
        journal->Begin();
        // The data header is always written; another header mostly when it
        // changed, and the journal takes it then.
        if (Files.DataFile != nullptr && Files.DataFile->IsOpen())
            Files.DataFile->CoverNextFlush(*journal, true);
        if (Files.BlobFile != nullptr && Files.BlobFile->IsOpen())
            Files.BlobFile->CoverNextFlush(*journal, Options.ForceBlobHeader);
        if (Files.IndexFile != nullptr && Files.IndexFile->IsOpen())
            Files.IndexFile->CoverNextFlush(*journal, Options.ForceIndexHeader);
        journal->Sync();
    }
    try {
        WriteInOrder(Files, Options, Table.ForceBufferFlush());
    } catch (...) {
        if (journal != nullptr) {
            journal->Undo();
            DropChange(Files);
        }
        throw;
    }
    if (journal != nullptr)
        journal->Commit();
    if (Options.AdjustBuffers) {
        for (TBufferedFile* file : {Files.DataFile, Files.BlobFile, Files.IndexFile}) {
            if (file != nullptr)
                file->AdjustBuffers();
        }
    }
}

}  // namespace cairn
