#pragma once
// The format versions a table file may carry in its version byte.

#include <cstdint>
#include <string_view>

namespace cairn {

// The version this engine writes.
inline constexpr std::uint8_t CurrentFormatVersion = 6;

bool IsValidFormatVersion(std::uint8_t VersionByte);
// "1.00" for 0 up to "4.00" for 6; "" for any other byte.
std::string_view FormatVersionText(std::uint8_t VersionByte);

}  // namespace cairn
