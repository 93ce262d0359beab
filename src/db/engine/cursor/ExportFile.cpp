/*
 * Collects export text in one buffer: callers build a piece at Tail, hand it over with Commit, and
 * end with Finish.
 */
#include "db/engine/cursor/ExportFile.h"

#include <cstring>

namespace cairn {
namespace {

inline constexpr std::size_t ExportBufferSize = 65536;

}  // namespace

// FFill stays below 65536 between calls, so the extra MaxPiece bytes leave room for a whole piece
// at Tail.
TExportFile::TExportFile(TDataEngine& Engine, const std::string& FileName, std::size_t MaxPiece)
    : FFile(Engine), FBuffer(ExportBufferSize + MaxPiece)
{
    FFile.SetFileName(FileName);
    FFile.SetInMemory(false);
    FFile.SetExclusive(true);
    FFile.CreateFile();
}

void TExportFile::Commit(std::size_t Length)
{
    if (FFill + Length < ExportBufferSize) {
        FFill += Length;
        return;
    }
    if (FFill > 0)
        FFile.Write(FBuffer.data(), FFill);
    // The ranges overlap when Length exceeds FFill.
    std::memmove(FBuffer.data(), FBuffer.data() + FFill, Length);
    FFill = 0;
    // A piece of 64 KiB or more goes out alone.
    if (Length >= ExportBufferSize)
        FFile.Write(FBuffer.data(), Length);
    else
        FFill = Length;
}

void TExportFile::Finish()
{
    if (FFill > 0)
        FFile.Write(FBuffer.data(), FFill);
    FFill = 0;
    FFile.CloseFile();
}

}  // namespace cairn
