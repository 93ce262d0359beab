/*
 * Moves integers and fixed-size records between byte buffers and memory, least significant byte
 * first. The field functions check their range and advance the caller's index, while TNetStruct
 * adds a check or a growth step for the whole record. TNetUnion keeps its content as raw bytes and
 * runs its typed getters and setters through the same field functions, so a wrong offset raises
 * ERangeError there as well.
 */
#include "icmp/NetStruct.h"

#include <string>

namespace harrowmark::icmp {
namespace {

void CheckRange(const TNetBytes& ABytes, std::size_t Index, std::size_t Width)
{
    // The first test keeps the unsigned subtraction from wrapping, and subtracting avoids an
    // overflow of Index + Width. With 8 bytes, index 6 and width 4, 2 < 4 raises.
    if (Index >= ABytes.size() || ABytes.size() - Index < Width) {
        throw ERangeError();
    }
}

}  // namespace

std::uint8_t ReadUInt8(const TNetBytes& ABytes, std::size_t& VIndex)
{
    CheckRange(ABytes, VIndex, 1);
    return ABytes[VIndex++];
}

std::uint16_t ReadUInt16(const TNetBytes& ABytes, std::size_t& VIndex)
{
    // The peek raises before VIndex moves, so a failed read leaves the index where it was.
    const std::uint16_t value = PeekUInt16(ABytes, VIndex);
    VIndex += 2;
    return value;
}

std::uint32_t ReadUInt32(const TNetBytes& ABytes, std::size_t& VIndex)
{
    const std::uint32_t value = PeekUInt32(ABytes, VIndex);
    VIndex += 4;
    return value;
}

std::uint16_t PeekUInt16(const TNetBytes& ABytes, std::size_t Index)
{
    CheckRange(ABytes, Index, 2);
    // The bytes 12 34 (hex) give 0x3412.
    return static_cast<std::uint16_t>(ABytes[Index] | (ABytes[Index + 1] << 8));
}

std::uint32_t PeekUInt32(const TNetBytes& ABytes, std::size_t Index)
{
    CheckRange(ABytes, Index, 4);
    // Each byte is widened to 32 unsigned bits first; as a plain int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    return static_cast<std::uint32_t>(ABytes[Index]) | (static_cast<std::uint32_t>(ABytes[Index + 1]) << 8) | (static_cast<std::uint32_t>(ABytes[Index + 2]) << 16) | (static_cast<std::uint32_t>(ABytes[Index + 3]) << 24);
}

void WriteUInt8(TNetBytes& VBytes, std::size_t& VIndex, std::uint8_t Value)
{
    CheckRange(VBytes, VIndex, 1);
    VBytes[VIndex++] = Value;
}

void WriteUInt16(TNetBytes& VBytes, std::size_t& VIndex, std::uint16_t Value)
{
    // Checks both bytes up front, so a value that does not fit is not half written.
    CheckRange(VBytes, VIndex, 2);
    VBytes[VIndex++] = static_cast<std::uint8_t>(Value & 0xFF);
    VBytes[VIndex++] = static_cast<std::uint8_t>(Value >> 8);
}

void WriteUInt32(TNetBytes& VBytes, std::size_t& VIndex, std::uint32_t Value)
{
    CheckRange(VBytes, VIndex, 4);
    // 0x01020304 is stored as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) {
        VBytes[VIndex++] = static_cast<std::uint8_t>(Value >> shift);
    }
}

void TNetStruct::ReadStruct(const TNetBytes& ABytes, std::size_t& VIndex)
{
    CheckEnoughBytes(ABytes, VIndex);
    // BytesLen() is virtual, so an override that calls this base form moves the index past its own
    // whole record.
    VIndex += BytesLen();
}

void TNetStruct::WriteStruct(TNetBytes& VBytes, std::size_t& VIndex) const
{
    GrowFor(VBytes, VIndex);
    VIndex += BytesLen();
}

void TNetStruct::CheckEnoughBytes(const TNetBytes& ABytes, std::size_t VIndex) const
{
    // Unlike CheckRange, this accepts an index equal to the size, so a record of length 0 fits at
    // the very end.
    if (VIndex > ABytes.size() || ABytes.size() - VIndex < BytesLen()) {
        throw EAssertionFailed("not enough bytes (NetStruct, line " + std::to_string(__LINE__) + ")");
    }
}

void TNetStruct::GrowFor(TNetBytes& VBytes, std::size_t VIndex) const
{
    // Grows only: a longer buffer keeps its size and the bytes behind the record.
    if (VBytes.size() < VIndex + BytesLen()) {
        VBytes.resize(VIndex + BytesLen(), 0);
    }
}

void TNetUnion::ReadStruct(const TNetBytes& ABytes, std::size_t& VIndex)
{
    // Checked before the loop, so a short buffer leaves FBuffer unchanged.
    CheckEnoughBytes(ABytes, VIndex);
    for (auto& byte : FBuffer) {
        byte = ReadUInt8(ABytes, VIndex);
    }
}

void TNetUnion::WriteStruct(TNetBytes& VBytes, std::size_t& VIndex) const
{
    GrowFor(VBytes, VIndex);
    for (const auto byte : FBuffer) {
        WriteUInt8(VBytes, VIndex, byte);
    }
}

std::uint8_t TNetUnion::GetByte(std::size_t Offset) const
{
    // ReadUInt8 advances its index, so it gets a local copy; the setters below let it advance
    // their by-value Offset.
    std::size_t index = Offset;
    return ReadUInt8(FBuffer, index);
}

std::uint16_t TNetUnion::GetWord(std::size_t Offset) const
{
    return PeekUInt16(FBuffer, Offset);
}

std::uint32_t TNetUnion::GetLong(std::size_t Offset) const
{
    return PeekUInt32(FBuffer, Offset);
}

void TNetUnion::SetByte(std::size_t Offset, std::uint8_t Value)
{
    WriteUInt8(FBuffer, Offset, Value);
}

void TNetUnion::SetWord(std::size_t Offset, std::uint16_t Value)
{
    WriteUInt16(FBuffer, Offset, Value);
}

void TNetUnion::SetLong(std::size_t Offset, std::uint32_t Value)
{
    WriteUInt32(FBuffer, Offset, Value);
}

}  // namespace harrowmark::icmp
