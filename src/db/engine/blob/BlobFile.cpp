// Creating and opening the BLOB file, its header, and its values for the
// buffered file layer.

#include "db/engine/blob/BlobFile.h"

#include <algorithm>
#include <array>
#include <limits>

#include "db/engine/core/DataEngine.h"
#include "db/engine/data/DataErrors.h"
#include "db/engine/data/DataHeader.h"

namespace cairn {

TBlobFile::TBlobFile(TDataEngine& DataEngine, TBufferedFileOwner* DataTable, std::int32_t BlobBlockSize)
    : TTableFile(DataEngine, DataTable), FBlobBlockSize(BlobBlockSize)
{
}

void TBlobFile::RaiseTableError(std::uint16_t Code) const
{
    DataEngine().RaiseError(Code, TableErrorNames(TableName()));
}

bool TBlobFile::ValidBlockSize() const
{
    return FBlobBlockSize >= MinBlobBlockSize && FBlobBlockSize <= MaxBlobBlockSize;
}

std::uint32_t TBlobFile::BufferSize() const
{
    // A block size out of range never gets past CreateFile or OpenFile; until
    // then no block is read, and no size may underflow.
    return ValidBlockSize() ? static_cast<std::uint32_t>(FBlobBlockSize) - BlockHeaderSize : 0;
}

// Only the header in memory is set up here. It is left dirty, so that a later WriteHeader stores
// it even without Force.
void TBlobFile::CreateFile()
{
    if (!ValidBlockSize()) RaiseTableError(CAIRN_BLOBLIMIT);
    TBufferedFile::CreateFile();
    FHeader = TBlobHeader{};
    FHeader.VersionNum = CurrentVersionNum;
    FHeader.FileSignature = DataEngine().FSignatureDigest;
    // Block numbers start at 1, so this means that the file has no blocks yet.
    FHeader.NextEndingBlock = 1;
    FHeader.IsDirty = true;
}

void TBlobFile::OpenFile()
{
    TBufferedFile::OpenFile();
    // Whatever fails after the file is open closes it again before the error goes on, so a failed
    // open leaves no open file behind.
    try {
        FHeader = TBlobHeader{};
        ReadHeader();
        CheckTableFilePrefix(FHeader, *this);
        // Block numbers and offsets are computed from these whether or not
        // the header is checked.
        if (!ValidBlockSize() || FHeader.NextEndingBlock < 1) RaiseTableError(CAIRN_HEADERCORRUPT);
        InitializeBuffers();
    } catch (...) {
        TBufferedFile::CloseFile();
        throw;
    }
}

// Enciphering works on the local byte array, so FHeader itself stays in plain form.
void TBlobFile::TransferHeader(bool Write)
{
    std::array<std::uint8_t, BlobHeaderSize> bytes{};
    if (Write) {
        EncodeBlobHeader(FHeader, bytes);
        if (FCipher != nullptr) FCipher->Encipher(bytes);
    }
    {
        // The seek and the transfer belong together under the section lock; encoding and
        // deciphering need no file access and stay outside it.
        TFileSectionLock section(*this);
        Seek(0, 0);
        if (Write) TEngineFile::Write(bytes.data(), bytes.size());
        else TEngineFile::Read(bytes.data(), bytes.size());
    }
    if (!Write) {
        if (FCipher != nullptr) FCipher->Decipher(bytes);
        FHeader = DecodeBlobHeader(bytes);
    }
}

void TBlobFile::ReadHeader()
{
    TransferHeader(false);
    FHeader.IsDirty = false;
}

// The stamp is raised before encoding, so the disk receives the new value. With stamp 7, a
// successful write stores 8; a failed one puts 7 back and leaves the header dirty, also when the
// write was forced on an unchanged header, so the next call tries again.
bool TBlobFile::WriteHeader(bool Force)
{
    if (!Force && !FHeader.IsDirty) return false;
    const std::int32_t Stamp = FHeader.UpdateStamp++;
    FHeader.IsDirty = true;
    try {
        TransferHeader(true);
    } catch (...) {
        FHeader.UpdateStamp = Stamp;  // the disk never saw it
        throw;
    }
    MarkWrittenTo();
    FHeader.IsDirty = false;
    return true;
}

// The free chain must be dropped together with the block count, or its head would name a block
// that the file no longer has.
void TBlobFile::ClearHeader()
{
    TBufferedFile::ClearHeader();
    FHeader.VersionNum = CurrentVersionNum;
    FHeader.UpdateStamp = 0;
    FHeader.NextEndingBlock = 1;
    FHeader.NextFreeBlock = 0;
    FHeader.IsDirty = true;
}

std::int32_t TBlobFile::GetNextFreeBlockNumber() const
{
    // Zero marks an empty free chain, and the result is then the number of the block to append.
    // AllocateBlock recognises that case by comparing with NextEndingBlock.
    return FHeader.NextFreeBlock != 0 ? FHeader.NextFreeBlock : FHeader.NextEndingBlock;
}

void TBlobFile::SetNextFreeBlockNumber(std::int32_t Value)
{
    // An unchanged head does not mark the header dirty, which spares a write.
    if (FHeader.NextFreeBlock == Value) return;
    FHeader.NextFreeBlock = Value;
    FHeader.IsDirty = true;
}

std::unique_ptr<TBuffer> TBlobFile::NewBuffer()
{
    return std::make_unique<TBlock>(*this, BufferSize());
}

void TBlobFile::BuffersCorrupt()
{
    RaiseTableError(CAIRN_MEMOCORRUPT);
}

void TBlobFile::CheckNewBlock()
{
    if (!CanAppendBlocks(1)) RaiseTableError(CAIRN_TABLEFULL);
}

// IOBlocksUsed is derived from NextEndingBlock, so this one step both counts the new block and
// moves on the number for the next append.
void TBlobFile::IncIOBlocksUsed()
{
    ++FHeader.NextEndingBlock;
    FHeader.IsDirty = true;
}

std::int32_t TBlobFile::GetMaxBuffers()
{
    const TDataEngine& engine = DataEngine();
    return ComputeMaxBuffers(engine.FMaxBlobBufferSize, static_cast<std::int32_t>(engine.FMaxBlobBufferCount));
}

std::int32_t TBlobFile::GetReadAheadCount(TBufferCursor*, std::uint8_t)
{
    // The wish set by FetchBlock is capped by the buffers available for reading ahead: a wish of
    // 20 with 8 buffers gives 8. The lower bound of 1 keeps the requested block itself in the
    // count.
    return std::max(1, std::min(FReadAheadWish, ReadAheadBuffers()));
}

}  // namespace cairn
