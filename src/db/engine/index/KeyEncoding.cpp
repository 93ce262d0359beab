#include "db/engine/index/KeyEncoding.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DecimalCodec.h"

namespace cairn {

namespace {

void PutBigEndian(std::uint8_t* Out, std::uint64_t Value, int Bytes)
{
    for (int i = Bytes - 1; i >= 0; --i) {
        Out[i] = static_cast<std::uint8_t>(Value);
        Value >>= 8;
    }
}

// Signed values: flipping the sign bit maps the two's-complement order onto
// the unsigned order.
void PutSigned(std::uint8_t* Out, std::uint64_t Bits, int Bytes)
{
    PutBigEndian(Out, Bits ^ (std::uint64_t{1} << (8 * Bytes - 1)), Bytes);
}

}  // namespace

std::uint16_t KeyValueLength(std::uint8_t DataType, std::uint16_t DataSize)
{
    return DataType == TypeDecimal ? 8 : DataSize;
}

bool IsIndexableType(std::uint8_t DataType) { return DataType != TypeBlob; }

void EncodeKeyInteger(std::int32_t Value, std::uint8_t* Out) { PutSigned(Out, static_cast<std::uint32_t>(Value), 4); }

void EncodeKeyDouble(double Value, std::uint8_t* Out)
{
    // Every NaN sorts as one value after +infinity; left to the rule below a
    // NaN would take the form of some number and compare equal to it.
    if (std::isnan(Value)) {
        PutBigEndian(Out, ~std::uint64_t{0}, 8);
        return;
    }
    std::uint64_t Bits = std::bit_cast<std::uint64_t>(Value);
    Bits = Value >= 0 ? Bits | (std::uint64_t{1} << 63) : ~Bits;
    PutBigEndian(Out, Bits, 8);
}

void EncodeKeyWideText(const std::uint8_t* Value, std::uint16_t DataSize, std::uint8_t* Out,
                       const TLocaleCharMap* UpperCase)
{
    std::memset(Out, 0, DataSize);
    // Zero bytes are common inside the text (every Latin-1 unit has one), so
    // only a whole zero unit ends it. Units go big-endian to sort in order.
    for (std::size_t i = 0; i + 1 < DataSize; i += 2) {
        std::uint16_t Unit = GetU16(Value + i);
        if (Unit == 0) break;
        if (UpperCase && Unit < 256) Unit = UpperCase->UpperCase[Unit];
        PutBigEndian(Out + i, Unit, 2);
    }
}

void EncodeKeyValue(std::uint8_t DataType, const std::uint8_t* Value, std::uint16_t DataSize, std::uint8_t* Out,
                    const TLocaleCharMap* UpperCase)
{
    switch (DataType) {
    case TypeChar: {
        const std::size_t Length = strnlen(reinterpret_cast<const char*>(Value), DataSize);
        std::memset(Out, 0, DataSize);
        for (std::size_t i = 0; i < Length; ++i) Out[i] = UpperCase ? UpperCase->UpperCase[Value[i]] : Value[i];
        break;
    }
    case TypeDate:
    case TypeInteger:
    case TypeTime:
        PutSigned(Out, GetU32(Value), 4);
        break;
    case TypeSmallInt:
        PutSigned(Out, GetU16(Value), 2);
        break;
    case TypeBoolean:
    case TypeWord:
        PutBigEndian(Out, GetU16(Value), 2);
        break;
    case TypeFloat:
    case TypeTimestamp:
        EncodeKeyDouble(GetDouble(Value), Out);
        break;
    case TypeDecimal: {
        std::int64_t Fixed = 0;
        if (DataSize != DecimalDataSize || !DecodeDecimal(std::span<const std::uint8_t, DecimalDataSize>(Value, DecimalDataSize), Fixed))
            Fixed = 0;
        PutSigned(Out, static_cast<std::uint64_t>(Fixed), 8);
        break;
    }
    case TypeLargeInt:
        PutSigned(Out, GetU64(Value), 8);
        break;
    default:
        std::memcpy(Out, Value, DataSize);
        break;
    }
}

}  // namespace cairn
