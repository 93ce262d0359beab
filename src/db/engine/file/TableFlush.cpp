#include "db/engine/file/TableFlush.h"

namespace cairn {
namespace {

// Blocks, header and definitions of one file; returns whether the header was written.
bool FlushFile(TBufferedFile& File, bool ForceHeader, bool ForceOSFlush, bool Adjust)
{
    const bool wroteBlocks = File.FlushBuffers();
    const bool wroteHeader = File.WriteHeader(ForceHeader || wroteBlocks);
    const bool wroteDefinitions = File.WriteDefinitions();
    if (ForceOSFlush && (wroteBlocks || wroteHeader || wroteDefinitions))
        File.Flush();
    if (Adjust)
        File.AdjustBuffers();
    return wroteHeader;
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
    const bool osFlush = Options.ForceOSFlush || Table.ForceBufferFlush();
    bool dataHeader = false;
    bool otherHeader = false;
    if (Files.DataFile != nullptr)
        dataHeader = FlushFile(*Files.DataFile, Options.ForceDataHeader, osFlush, Options.AdjustBuffers);
    if (Files.IndexFile != nullptr)
        otherHeader |= FlushFile(*Files.IndexFile, Options.ForceIndexHeader, osFlush, Options.AdjustBuffers);
    if (Files.BlobFile != nullptr)
        otherHeader |= FlushFile(*Files.BlobFile, Options.ForceBlobHeader, osFlush, Options.AdjustBuffers);
    // Other processes watch the data header's stamp alone: it must move too.
    if (!dataHeader && otherHeader && Files.DataFile != nullptr
        && Files.DataFile->WriteHeader(true) && osFlush)
        Files.DataFile->Flush();
}

}  // namespace cairn
