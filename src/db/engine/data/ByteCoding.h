#pragma once
// Little-endian field coding for the table file layouts. Every on-disk record
// is encoded and decoded field by field through these helpers so the layout
// never depends on the compiler's structure packing or the host byte order.
// Callers check the buffer length before calling; the helpers do not.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace cairn {

inline std::uint16_t GetU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t GetU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t GetU64(const std::uint8_t* p)
{
    return static_cast<std::uint64_t>(GetU32(p)) | (static_cast<std::uint64_t>(GetU32(p + 4)) << 32);
}

inline std::int16_t GetI16(const std::uint8_t* p) { return static_cast<std::int16_t>(GetU16(p)); }
inline std::int32_t GetI32(const std::uint8_t* p) { return static_cast<std::int32_t>(GetU32(p)); }
inline std::int64_t GetI64(const std::uint8_t* p) { return static_cast<std::int64_t>(GetU64(p)); }
inline double GetDouble(const std::uint8_t* p) { return std::bit_cast<double>(GetU64(p)); }

inline void PutU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void PutU64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void PutI16(std::uint8_t* p, std::int16_t v) { PutU16(p, static_cast<std::uint16_t>(v)); }
inline void PutI32(std::uint8_t* p, std::int32_t v) { PutU32(p, static_cast<std::uint32_t>(v)); }
inline void PutI64(std::uint8_t* p, std::int64_t v) { PutU64(p, static_cast<std::uint64_t>(v)); }
inline void PutDouble(std::uint8_t* p, double v) { PutU64(p, std::bit_cast<std::uint64_t>(v)); }

// A short string of capacity n occupies n + 1 bytes: a length byte, then the
// characters. A length byte above the capacity comes from a damaged file; the
// text is cut to the capacity rather than read past the field.
inline std::string GetShortString(const std::uint8_t* p, std::size_t capacity)
{
    std::size_t length = p[0];
    if (length > capacity) length = capacity;
    return std::string(reinterpret_cast<const char*>(p + 1), length);
}

// Writes the text cut to the capacity; the bytes after it are zeroed.
inline void PutShortString(std::uint8_t* p, std::size_t capacity, std::string_view text)
{
    const std::size_t length = text.size() < capacity ? text.size() : capacity;
    p[0] = static_cast<std::uint8_t>(length);
    std::memcpy(p + 1, text.data(), length);
    std::memset(p + 1 + length, 0, capacity - length);
}

}  // namespace cairn
