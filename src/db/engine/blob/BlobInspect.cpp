/*
 * Turns a decoded BLOB file header into name and value texts for display, without checking whether
 * the values make sense.
 */
#include "db/engine/blob/BlobInspect.h"

#include <algorithm>
#include <cstdio>

namespace cairn {

namespace {

std::string Hex(const TMd5Digest& Digest)
{
    std::string text;
    // Two hex digits and the terminating null; %02x keeps the leading zero, so byte 10 gives "0a"
    // and the text length stays twice the digest size.
    char digits[3];
    for (std::uint8_t byte : Digest) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

template <class TBytes>
std::string Reserved(const TBytes& Bytes)
{
    // Counts the nonzero bytes, so stray data in a reserved area shows up: 478 bytes with 3 set
    // give "478 bytes, 3 not zero".
    const auto nonZero = std::count_if(Bytes.begin(), Bytes.end(), [](std::uint8_t b) { return b != 0; });
    return std::to_string(Bytes.size()) + " bytes, " +
           (nonZero == 0 ? std::string("all zero") : std::to_string(nonZero) + " not zero");
}

}  // namespace

std::vector<TInspectField> BlobHeaderFields(const TBlobHeader& Header)
{
    return {
        {"UpdateStamp", std::to_string(Header.UpdateStamp)},
        {"EmptySpace1", std::to_string(Header.EmptySpace1)},
        {"VersionNum", std::to_string(Header.VersionNum)},
        {"FileSignature", Hex(Header.FileSignature)},
        {"NextFreeBlock", std::to_string(Header.NextFreeBlock)},
        {"NextEndingBlock", std::to_string(Header.NextEndingBlock)},
        {"IsDirty", Header.IsDirty ? "1" : "0"},
        {"EmptySpace", Reserved(Header.EmptySpace)},
    };
}

}  // namespace cairn
