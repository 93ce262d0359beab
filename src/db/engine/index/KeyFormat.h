#pragma once
// How the keys of one index are laid out and compared.
//
// A key is one segment per key field (an indicator byte, then the value in an
// order-preserving form) followed, for a non-unique index, by the 4-byte
// record identifier suffix. Keys compare segment by segment; a descending
// segment reverses its result and a collated segment (character field of a
// table with a non-zero locale) compares its text through the locale's
// collation. Everything else is a plain unsigned byte comparison, so the
// common case is one memcmp.

#include <cstdint>
#include <vector>

#include "db/engine/core/Locale.h"

#include "db/engine/index/IndexDefinition.h"

namespace cairn {

struct TKeySegment {
    std::uint16_t Length = 0;  // bytes including the indicator byte
    bool Descending = false;
    bool Collated = false;      // compared with the collation (indicator first)
    bool RawIndicator = false;  // full-text segments have no indicator byte
};

struct TKeyFormat {
    std::uint16_t KeySize = 0;
    bool KeyUnique = true;
    std::uint8_t KeyCompressionType = kcNone;
    bool NoKeyStatistics = false;
    std::vector<TKeySegment> Segments;
    const TLocaleCharMap* Collation = nullptr;  // null: locale 0 (plain bytes)
    bool PlainBytes = true;                     // no descending or collated segment: memcmp

    // The form of a key made only of plain ascending bytes (tests, tools).
    static TKeyFormat Plain(std::uint16_t KeySize, bool Unique, std::uint8_t Compression, bool NoKeyStatistics = false);
    // Slot 31: 3 raw bytes, 61 collated bytes, 4 raw bytes.
    static TKeyFormat FullText(const TLocaleCharMap* Collation);
    void RecomputePlain();
};

// < 0, 0, > 0 as entry A sorts before, with or after key B (both KeySize bytes).
int CompareKeys(const TKeyFormat& Format, const std::uint8_t* A, const std::uint8_t* B);

}  // namespace cairn
