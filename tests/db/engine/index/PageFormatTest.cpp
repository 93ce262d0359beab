// Byte layouts of the index file: header, definition slots and pages in all
// packed forms, and the refusal of damaged page images.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "db/engine/data/ByteCoding.h"
#include "db/engine/index/IndexDefinition.h"
#include "db/engine/index/IndexHeader.h"
#include "db/engine/index/Page.h"

namespace cairn {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(IndexHeaderFormat, FieldsSitAtTheirOffsetsAndRoundTrip)
{
    TIndexHeader Header;
    Header.UpdateStamp = 0x01020304;
    Header.VersionNum = 6;
    Header.FileSignature[0] = 0xAA;
    Header.NextFreePage = 9;
    Header.NextEndingPage = 12;
    Header.IndexCount = 3;
    Header.RootPages[0] = 2;
    // Slot 31 is the last one: its four bytes at 34 + 124 end at 162, where the data root pages
    // begin.
    Header.RootPages[31] = 7;
    Header.DataRootPages[31] = 8;
    Header.IsDirty = true;
    std::array<std::uint8_t, IndexHeaderSize> Image{};
    EncodeIndexHeader(Header, Image);
    EXPECT_EQ(GetU32(&Image[0]), 0x01020304u);
    EXPECT_EQ(Image[8], 6);
    EXPECT_EQ(Image[9], 0xAA);
    EXPECT_EQ(GetU32(&Image[25]), 9u);
    EXPECT_EQ(GetU32(&Image[29]), 12u);
    EXPECT_EQ(Image[33], 3);
    EXPECT_EQ(GetU32(&Image[34]), 2u);
    EXPECT_EQ(GetU32(&Image[34 + 124]), 7u);
    EXPECT_EQ(GetU32(&Image[162 + 124]), 8u);
    EXPECT_EQ(Image[290], 1);
    const TIndexHeader Back = DecodeIndexHeader(Image);
    EXPECT_EQ(Back.RootPages, Header.RootPages);
    EXPECT_EQ(Back.NextEndingPage, 12u);
}

TEST(IndexDefinitionFormat, FieldsSitAtTheirOffsetsAndRoundTrip)
{
    TIndexDefinition Definition = MakeFullTextDefinition(std::vector<std::uint16_t>{4, 6});
    Definition.KeyDescendingFields[1] = true;
    Definition.KeyCaseInsensitive = true;
    std::array<std::uint8_t, IndexDefinitionSize> Image{};
    EncodeIndexDefinition(Definition, Image);
    EXPECT_EQ(Image[0], 8);
    EXPECT_EQ(std::memcmp(&Image[1], "Sys Text", 8), 0);
    EXPECT_EQ(GetU16(&Image[61]), 68);
    EXPECT_EQ(Image[127], 1);
    EXPECT_EQ(Image[128], 0);
    EXPECT_EQ(Image[129], 3);
    EXPECT_EQ(Image[130], 2);
    // The flags for descending fields start at byte 131, one byte for each key field, so the flag
    // with index 1 is at 132. The field numbers from byte 259 take two bytes each.
    EXPECT_EQ(Image[132], 1);
    EXPECT_EQ(GetU16(&Image[259]), 4);
    EXPECT_EQ(GetU16(&Image[261]), 6);
    EXPECT_EQ(Image[515], 1);
    EXPECT_EQ(DecodeIndexDefinition(Image), Definition);

    const TIndexDefinition Auto = MakeAutoPrimaryIndex();
    EXPECT_EQ(Auto.KeySize, 5);
    EXPECT_TRUE(Auto.KeyUnique);
    // The automatic primary index has the record identifier as its key, and 65535 stands for it in
    // place of a field number.
    EXPECT_EQ(Auto.KeyFields[0], 65535);
}

// The space for entries in a 1024-byte page: the header takes 13 bytes, with the page type at 0,
// the number of keys at 1 and the compressed size at 11.
constexpr std::uint16_t Buffer = 1024 - 13;

TPage MakeLeaf(std::uint16_t KeySize, bool Unique, std::uint8_t Compression, const std::vector<Bytes>& Keys)
{
    TPage Page;
    Page.Initialize(TKeyFormat::Plain(KeySize, Unique, Compression), Buffer);
    Page.SetPageType(ptLeaf);
    int After = 0;
    // InsertKey puts the key behind position After and returns the new position, with 0 meaning
    // before all others. Feeding the result back keeps the keys in the given order and numbers the
    // records 100, 101 and so on. Keys must therefore come in ascending order.
    for (const Bytes& Key : Keys) After = Page.InsertKey(Key.data(), 100 + After, 1, After);
    return Page;
}

Bytes Packed(const TPage& Page)
{
    Bytes Image(Buffer + 13);
    Page.Write(Image);
    return Image;
}

Bytes Text(const char* S) { return Bytes(S, S + std::strlen(S)); }

TEST(PageFormat, DuplicateByteCompressionStoresOnlyTheDifferingTail)
{
    const TPage Page = MakeLeaf(8, true, kcDuplicateBytes, {Text("ABCD0000"), Text("ABCE0000")});
    const Bytes Image = Packed(Page);
    // Each entry starts with the number of bytes it shares with the key before it. The first
    // shares none. The second shares ABC, so it holds 3, the five bytes E0000 and its record
    // number.
    const Bytes Expected = {0, 'A', 'B', 'C', 'D', '0', '0', '0', '0', 100, 0, 0, 0,
                            3, 'E', '0', '0', '0', '0', 101, 0, 0, 0};
    EXPECT_EQ(Bytes(Image.begin() + 13, Image.begin() + 13 + Expected.size()), Expected);
    EXPECT_EQ(GetU16(&Image[11]), 13 + 10);  // CompressedSize = (8 - 0 + 5) + (8 - 3 + 5)
    EXPECT_EQ(GetU16(&Image[1]), 2);
}

TEST(PageFormat, TrailingZeroCompressionKeepsTheRecordIdentifierSuffix)
{
    // Non-unique, KeySize 8: 4 value bytes + 4 suffix bytes. Zeros in the
    // suffix are never cut; those before it are.
    const Bytes Key = {1, 'x', 0, 0, 0x80, 0, 0, 0};
    const TPage Page = MakeLeaf(8, false, kcTrailingZeros, {Key});
    const Bytes Image = Packed(Page);
    // The leading 2 counts the zeros cut behind 'x'. The suffix 80 00 00 00 stays whole although
    // it ends in zeros, and the record number 100 follows.
    const Bytes Expected = {2, 1, 'x', 0x80, 0, 0, 0, 100, 0, 0, 0};
    EXPECT_EQ(Bytes(Image.begin() + 13, Image.begin() + 13 + Expected.size()), Expected);
    EXPECT_EQ(GetU16(&Image[11]), 8 - 2 + 5);
}

TEST(PageFormat, EveryPackedFormRoundTripsThroughTheDiskImage)
{
    const std::vector<Bytes> Keys = {{1, 'a', 'b', 0, 0, 0x80, 0, 0, 1},
                                     {1, 'a', 'b', 0, 0, 0x80, 0, 0, 2},
                                     {1, 'a', 'c', 'd', 0, 0x80, 0, 1, 0},
                                     {1, 'b', 0, 0, 0, 0x80, 0, 0, 0}};
    for (std::uint8_t Compression = kcNone; Compression <= kcFull; ++Compression) {
        for (bool Unique : {true, false}) {
            const TPage Page = MakeLeaf(9, Unique, Compression, Keys);
            const Bytes Image = Packed(Page);
            TPage Back;
            // The format has to be set before Read, which needs the key size and the compression
            // to unpack the entries.
            Back.Initialize(TKeyFormat::Plain(9, Unique, Compression), Buffer);
            ASSERT_TRUE(Back.Read(Image)) << int(Compression) << Unique;
            ASSERT_EQ(Back.NumberOfKeys(), 4);
            for (int i = 1; i <= 4; ++i) {
                EXPECT_EQ(Bytes(Back.GetKey(i), Back.GetKey(i) + 9), Keys[i - 1]) << int(Compression) << Unique << i;
                EXPECT_EQ(Back.GetRecordNumber(i), 100u + i - 1);
            }
            EXPECT_EQ(Back.CompressedSize(), Page.CompressedSize());
            // Packing the page again gives the same bytes, so reading and writing a page without a
            // change leaves the file as it was.
            EXPECT_EQ(Packed(Back), Image);
        }
    }
}

TEST(PageFormat, InteriorEntriesWithAndWithoutSubtreeCounts)
{
    for (bool NoStatistics : {false, true}) {
        TPage Page;
        Page.Initialize(TKeyFormat::Plain(5, true, kcFull, NoStatistics), Buffer);
        Page.SetPageType(ptRootInterior);
        const Bytes A = {1, 0x80, 0, 0, 1}, B = {1, 0x80, 0, 0, 9};
        Page.InsertKey(A.data(), 3, 227, 0);
        Page.InsertKey(B.data(), 4, 300, 1);
        const Bytes Image = Packed(Page);
        // Five key bytes and a four-byte child number make 9, and the subtree count adds four
        // more. Without statistics the counts passed to InsertKey are dropped, and the total is 0
        // instead of 227 + 300.
        const std::size_t Entry = NoStatistics ? 9 : 13;
        EXPECT_EQ(GetU32(&Image[13 + 5]), 3u);
        EXPECT_EQ(GetU32(&Image[13 + Entry + 5]), 4u);
        EXPECT_EQ(GetU16(&Image[11]), 0);  // interior pages are never compressed
        if (!NoStatistics) {
            EXPECT_EQ(GetU32(&Image[13 + 9]), 227u);
        }
        EXPECT_EQ(Image[13 + 2 * Entry], 0);
        EXPECT_EQ(Page.TotalLowerKeyCount(), NoStatistics ? 0u : 527u);
        EXPECT_EQ(Page.MaximumKeys(), NoStatistics ? 1011 / 9 : 1011 / 13);
    }
}

TEST(PageFormat, DamagedImagesAreRefused)
{
    const TPage Good = MakeLeaf(8, true, kcFull, {Text("ABCD0000"), Text("ABCE0000")});
    const Bytes Image = Packed(Good);
    struct TDamage {
        const char* Name;
        std::size_t Offset;
        std::uint8_t Value;
    };
    // Offset 2 is the high byte of the key count, so 0x40 claims 16386 keys. In this form an entry
    // starts with two counts, shared bytes and cut zeros. The first takes 2 + 8 + 4 = 14 bytes,
    // which puts the second at 13 + 14. It has no key before it to share with, and a count of 9
    // exceeds the key size of 8.
    const TDamage Damages[] = {
        {"page type 5", 0, 5},
        {"more keys than fit", 2, 0x40},
        {"first entry shares bytes", 13, 1},
        {"leading bytes beyond the key", 13 + 14, 9},
        {"trailing bytes beyond the key", 14, 9},
        {"compressed size differs", 11, 3},
    };
    for (const TDamage& Damage : Damages) {
        Bytes Bad = Image;
        Bad[Damage.Offset] = Damage.Value;
        TPage Page;
        Page.Initialize(TKeyFormat::Plain(8, true, kcFull), Buffer);
        EXPECT_FALSE(Page.Read(Bad)) << Damage.Name;
        // A refused image leaves the page empty, so a caller never finds half of its keys.
        EXPECT_EQ(Page.NumberOfKeys(), 0) << Damage.Name;
    }
    TPage Uncompressed;
    Uncompressed.Initialize(TKeyFormat::Plain(8, true, kcNone), Buffer);
    Bytes Full(Buffer + 13, 0);
    Full[0] = ptLeaf;
    // An uncompressed entry takes 8 + 4 bytes and 1011 / 12 gives 84. A count of 85 would need
    // 1020 bytes and lead the reader past the end of the page.
    PutU16(&Full[1], Buffer / 12 + 1);
    EXPECT_FALSE(Uncompressed.Read(Full));
    // Five bytes do not even hold the page header.
    EXPECT_FALSE(Uncompressed.Read(Bytes(5, 0)));
}

}  // namespace
}  // namespace cairn
