/*
 * Keeps a slot plain in memory, enciphers it just in the bytes bound for disk, and gives typed
 * access to the slot's header values. Read copies first and then deciphers in place. Accessors
 * work directly on Data(), so they need a slot that has been read or filled.
 */
#include "db/engine/data/Record.h"

#include <algorithm>

#include "db/engine/data/DataFile.h"
#include "db/engine/data/RecordLayout.h"

namespace cairn {

TRecord::TRecord(TDataFile& dataFile, std::uint32_t recordLength) : TBuffer(dataFile, recordLength), FDataFile(dataFile)
{
}

void TRecord::Read(std::span<const std::uint8_t> diskImage)
{
    TBuffer::Read(diskImage);
    if (const TTableCipher* cipher = FDataFile.Cipher()) cipher->Decipher(Data());
}

void TRecord::Write(std::span<std::uint8_t> diskImage)
{
    TBuffer::Write(diskImage);
    // Enciphering follows the copy and works on diskImage, so the cached slot stays readable after
    // a write.
    if (const TTableCipher* cipher = FDataFile.Cipher()) cipher->Encipher(diskImage.first(std::min(diskImage.size(), Data().size())));
}

std::uint8_t TRecord::Status() const
{
    return GetRecordStatus(Data());
}

void TRecord::SetStatus(std::uint8_t value)
{
    PutRecordStatus(Data(), value);
    SetDirty();
}

std::int32_t TRecord::NextFreeNumber() const
{
    // A free slot keeps its link in the bytes that otherwise hold the original number, so the
    // status decides which meaning applies.
    return Status() == RecordFree ? GetRecordNo(Data()) : 0;
}

void TRecord::SetNextFreeNumber(std::int32_t value)
{
    PutRecordNo(Data(), value);
    SetDirty();
}

std::int32_t TRecord::OriginalNumber() const
{
    return GetRecordNo(Data());
}

void TRecord::SetOriginalNumber(std::int32_t value)
{
    PutRecordNo(Data(), value);
}

std::int32_t TRecord::ID() const
{
    return GetRecordID(Data());
}

void TRecord::SetID(std::int32_t value)
{
    PutRecordID(Data(), value);
    SetDirty();
}

TMd5Digest TRecord::Hash() const
{
    return GetRecordHash(Data());
}

void TRecord::SetHash(const TMd5Digest& value)
{
    PutRecordHash(Data(), value);
    SetDirty();
}

}  // namespace cairn
