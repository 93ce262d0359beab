/*
 * Gathers export text in one buffer and hands it on in blocks, to a new file or to the caller's
 * writer. Commit decides whether a piece waits or first pushes out what stands before it, and
 * Finish must come last.
 */
#include "db/engine/cursor/ExportFile.h"

#include <cstring>
#include <utility>

namespace cairn {
namespace {

inline constexpr std::size_t ExportBufferSize = 65536;

}  // namespace

// FFill stays below 64 KiB between calls, so the extra MaxPiece bytes always leave room at Tail().
TExportFile::TExportFile(TDataEngine& Engine, const std::string& FileName, std::size_t MaxPiece)
    : FFile(std::in_place, Engine), FBuffer(ExportBufferSize + MaxPiece)
{
    FFile->SetFileName(FileName);
    FFile->SetInMemory(false);
    FFile->SetExclusive(true);
    FFile->CreateFile();
}

TExportFile::TExportFile(TWriter Writer, std::size_t MaxPiece)
    : FWriter(std::move(Writer)), FBuffer(ExportBufferSize + MaxPiece)
{
}

void TExportFile::Write(const char* Data, std::size_t Length)
{
    if (FFile)
        FFile->Write(Data, Length);
    else
        FWriter(Data, Length);
}

void TExportFile::Commit(std::size_t Length)
{
    if (FFill + Length < ExportBufferSize) {
        FFill += Length;
        return;
    }
    if (FFill > 0)
        Write(FBuffer.data(), FFill);
    // With 65000 bytes held and a piece of 600, the 65000 go out and the piece moves to the front.
    // The two ranges may overlap, hence memmove.
    std::memmove(FBuffer.data(), FBuffer.data() + FFill, Length);
    FFill = 0;
    // A piece of 64 KiB or more goes out alone.
    if (Length >= ExportBufferSize)
        Write(FBuffer.data(), Length);
    else
        FFill = Length;
}

void TExportFile::Finish()
{
    if (FFill > 0)
        Write(FBuffer.data(), FFill);
    FFill = 0;
    if (FFile)
        FFile->CloseFile();
}

}  // namespace cairn
