/*
 * Converts index definitions to and from a fixed-size byte record and builds two ready-made ones,
 * the automatic primary index and the full-text index. Encode and Decode use the same fixed
 * offsets, so a change to one must be made in the other, and existing records depend on them.
 */
#include "db/engine/index/IndexDefinition.h"

#include <algorithm>

#include "db/engine/data/ByteCoding.h"

namespace cairn {

void EncodeIndexDefinition(const TIndexDefinition& Definition, std::span<std::uint8_t, IndexDefinitionSize> Out)
{
    std::uint8_t* p = Out.data();
    // Bytes that no line below sets, such as 63 to 125, stay zero, so equal definitions encode
    // alike.
    std::fill(Out.begin(), Out.end(), std::uint8_t{0});
    PutShortString(p, MaxIndexNameLength, Definition.IndexName);
    PutU16(p + 61, Definition.KeySize);
    p[126] = Definition.KeyDescending;
    p[127] = Definition.KeyCaseInsensitive;
    p[128] = Definition.KeyUnique;
    p[129] = Definition.KeyCompressionType;
    p[130] = Definition.KeyFieldCount;
    // All slots are stored, whatever KeyFieldCount says. Flags and field numbers are parallel
    // arrays: entry 3 uses byte 134 and the two bytes from 265.
    for (std::size_t i = 0; i < MaxKeyFields; ++i) {
        p[131 + i] = Definition.KeyDescendingFields[i];
        PutU16(p + 259 + 2 * i, Definition.KeyFields[i]);
    }
    p[515] = Definition.NoKeyStatistics;
    p[516] = Definition.IndexChanged;
    p[517] = Definition.RemoveIndex;
}

TIndexDefinition DecodeIndexDefinition(std::span<const std::uint8_t, IndexDefinitionSize> In)
{
    const std::uint8_t* p = In.data();
    TIndexDefinition Definition;
    Definition.IndexName = GetShortString(p, MaxIndexNameLength);
    Definition.KeySize = GetU16(p + 61);
    // Any nonzero byte counts as true, here and for the other flags.
    Definition.KeyDescending = p[126] != 0;
    Definition.KeyCaseInsensitive = p[127] != 0;
    Definition.KeyUnique = p[128] != 0;
    Definition.KeyCompressionType = p[129];
    Definition.KeyFieldCount = p[130];
    for (std::size_t i = 0; i < MaxKeyFields; ++i) {
        Definition.KeyDescendingFields[i] = p[131 + i] != 0;
        Definition.KeyFields[i] = GetU16(p + 259 + 2 * i);
    }
    Definition.NoKeyStatistics = p[515] != 0;
    Definition.IndexChanged = p[516] != 0;
    Definition.RemoveIndex = p[517] != 0;
    return Definition;
}

TIndexDefinition MakeAutoPrimaryIndex()
{
    TIndexDefinition Definition;
    Definition.KeySize = 5;
    Definition.KeyUnique = true;
    Definition.KeyFieldCount = 1;
    // The single key column is the record ID, in slot 0.
    Definition.KeyFields[0] = RecordIDFieldNum;
    return Definition;
}

TIndexDefinition MakeFullTextDefinition(std::span<const std::uint16_t> TextFields)
{
    TIndexDefinition Definition;
    Definition.IndexName = FullTextIndexName;
    Definition.KeySize = FullTextKeySize;
    Definition.KeyCompressionType = kcFull;
    Definition.NoKeyStatistics = true;
    // Fields beyond MaxKeyFields are dropped, which keeps the copy inside KeyFields; an empty list
    // gives a count of 0.
    const std::size_t Count = std::min(TextFields.size(), MaxKeyFields);
    std::copy_n(TextFields.begin(), Count, Definition.KeyFields.begin());
    Definition.KeyFieldCount = static_cast<std::uint8_t>(Count);
    return Definition;
}

}  // namespace cairn
