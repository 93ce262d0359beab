/*
 * Looks up a version byte's text by position in one array, whose length also bounds the valid
 * bytes.
 */
#include "db/engine/core/FormatVersion.h"

#include <array>

namespace cairn {
namespace {

constexpr std::array<std::string_view, 7> VersionTexts{"1.00", "1.02", "1.04", "1.08",
                                                       "2.00", "3.00", "4.00"};

}  // namespace

bool IsValidFormatVersion(std::uint8_t VersionByte)
{
    return VersionByte < VersionTexts.size();
}

std::string_view FormatVersionText(std::uint8_t VersionByte)
{
    // Checked before indexing: byte 7 is already past the array.
    return IsValidFormatVersion(VersionByte) ? VersionTexts[VersionByte] : std::string_view{};
}

}  // namespace cairn
