/*
 * Changes case by the fixed distance of 0x20 within each letter pair: 0xE9 becomes 0xC9 and back.
 */
#include "db/engine/core/Latin1.h"

namespace cairn {

std::uint8_t Latin1Upper(std::uint8_t c)
{
    // 0xF7 and 0xD7 are the division and multiplication signs, 0x20 apart like a letter pair.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<std::uint8_t>(c - 0x20);
    return c;
}

std::uint8_t Latin1Lower(std::uint8_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<std::uint8_t>(c + 0x20);
    return c;
}

}  // namespace cairn
