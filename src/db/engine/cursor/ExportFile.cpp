#include "db/engine/cursor/ExportFile.h"

#include <cstring>

namespace cairn {
namespace {

inline constexpr std::size_t ExportBufferSize = 65536;

}  // namespace

TExportFile::TExportFile(TDataEngine& Engine, const std::string& FileName) : FFile(Engine)
{
    FFile.SetFileName(FileName);
    FFile.SetInMemory(false);
    FFile.SetExclusive(true);
    FFile.CreateFile();
    FBuffer.resize(ExportBufferSize + 1);
}

void TExportFile::Append(std::string_view Piece)
{
    if (FFill + Piece.size() >= ExportBufferSize)
        WriteBuffer();
    if (Piece.size() >= ExportBufferSize) {
        FFile.Write(Piece.data(), Piece.size());
        return;
    }
    std::memcpy(FBuffer.data() + FFill, Piece.data(), Piece.size());
    FFill += Piece.size();
}

void TExportFile::WriteBuffer()
{
    if (FFill == 0)
        return;
    FFile.Write(FBuffer.data(), FFill);
    FFill = 0;
}

void TExportFile::Finish()
{
    WriteBuffer();
    FFile.CloseFile();
}

}  // namespace cairn
