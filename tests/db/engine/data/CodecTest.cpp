// Byte layouts of the data header and the field definition.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "db/engine/data/DataHeader.h"
#include "db/engine/data/FieldDefinition.h"

namespace cairn {
namespace {

// Holds the byte layouts of the data header and the field definition to literal bytes. Two tests
// fill a structure, encode it and pass the block to ExpectBytesAt with runs of expected bytes,
// then decode the same block to see that nothing is lost on the way back. A third only decodes,
// from a block with a damaged length byte. The runs cover chosen places, not the whole block.
struct TBytesAt {
    std::size_t At;
    std::vector<std::uint8_t> Bytes;
};

// Each run of expected bytes, compared where it stands in the encoded block.
void ExpectBytesAt(std::span<const std::uint8_t> Encoded, std::initializer_list<TBytesAt> Runs)
{
    for (const TBytesAt& Run : Runs) {
        // Comes before the iterators are formed, since a run past the end would read outside the
        // block. A failing ASSERT_LE leaves this helper only; the calling test goes on.
        ASSERT_LE(Run.At + Run.Bytes.size(), Encoded.size());
        const std::vector<std::uint8_t> Actual(Encoded.begin() + Run.At, Encoded.begin() + Run.At + Run.Bytes.size());
        EXPECT_EQ(Actual, Run.Bytes) << "at offset " << Run.At;
    }
}

TEST(DataHeaderCodec, FieldsLandAtTheirOffsets)
{
    TDataHeader h;
    h.UpdateStamp = 0x01020304;
    h.VersionNum = 6;
    h.FileSignature.fill(0xAB);
    h.NextFreeRecord = 7;
    h.NextEndingRecord = 9;
    // A negative value shows that the sign survives: -2 goes out as FE FF FF FF at offset 33.
    h.LastRecordID = -2;
    h.LastAutoIncID = 100;
    h.RecordCount = 5;
    h.RecordLength = 104;
    h.FieldCount = 6;
    h.BlobFieldCount = 1;
    h.BlobBlockSize = 512;
    h.LastBlobSignature = 3;
    h.IndexPageSize = 4096;
    h.LastUpdated = -652296.5;
    h.Description = "log";
    h.Encrypted = true;
    h.Digest.fill(0xCD);
    h.LocaleID = 1033;
    h.UserMajorVersion = 1;
    h.UserMinorVersion = 2;
    h.IsDirty = true;

    // Zeroed first, so the 0 expected after a text holds whether the encoder clears the unused
    // rest or leaves it alone.
    std::array<std::uint8_t, DataHeaderSize> bytes{};
    EncodeDataHeader(h, bytes);
    // Little-endian integers and the double written out byte by byte, so a
    // fault shared by the encoder and the decoder cannot hide here.
    ExpectBytesAt(bytes, {
                             {0, {0x04, 0x03, 0x02, 0x01}},
                             {8, {6, 0xAB}},
                             {24, {0xAB}},
                             {25, {0x07, 0, 0, 0, 0x09, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x64, 0, 0, 0, 0x05, 0, 0, 0}},
                             {45, {104, 0, 6, 0, 1, 0}},
                             {51, {0x00, 0x02, 0, 0, 0x03, 0, 0, 0, 0x00, 0x10, 0, 0}},
                             {63, {0x00, 0x00, 0x00, 0x00, 0x11, 0xE8, 0x23, 0xC1}},
                             {71, {3, 'l', 'o', 'g', 0}},
                             {172, {1, 0xCD}},
                             {188, {0xCD, 0x09, 0x04, 0, 0, 1, 0, 2, 0, 1, 0}},
                         });

    // A field the decoder dropped would come back as its default and change the bytes encoded
    // again.
    const TDataHeader back = DecodeDataHeader(bytes);
    std::array<std::uint8_t, DataHeaderSize> again{};
    EncodeDataHeader(back, again);
    EXPECT_EQ(bytes, again);
    EXPECT_EQ(back.Description, "log");
    EXPECT_EQ(back.LastRecordID, -2);
}

TEST(DataHeaderCodec, OverlongShortStringIsCutToItsCapacity)
{
    std::array<std::uint8_t, DataHeaderSize> bytes{};
    bytes[71] = 255;  // damaged length byte
    // The text has 100 bytes, 72 to 171. Taken at its word, a length of 255 would run on to byte
    // 326, over the fields stored from 172.
    std::fill(bytes.begin() + 72, bytes.begin() + 172, 'x');
    EXPECT_EQ(DecodeDataHeader(bytes).Description.size(), DescriptionCapacity);
}

TEST(FieldDefinitionCodec, FieldsLandAtTheirOffsets)
{
    TFieldDefinition f;
    f.FieldNum = 3;
    f.FieldName = "Host";
    f.Description = "d";
    f.DataType = 1;
    f.SubType = 31;
    f.Length = 30;
    f.Decimals = 2;
    f.DataSize = 31;
    f.DataDecimals = 2;
    f.Offset = 39;
    f.Required = true;
    f.CharCase = 2;
    f.Minimum = "a";
    f.Maximum = "z";
    f.Default = "m";
    f.Compression = 4;
    f.ExpressionField = true;
    f.ExpressionTokens = 0x11223344;
    f.Hidden = true;
    f.FieldOrigin = "o";
    f.OriginFieldNum = 8;
    f.FieldPos = 9;
    f.FieldDatabaseOrigin = "db";

    std::array<std::uint8_t, FieldDefinitionSize> bytes{};
    EncodeFieldDefinition(f, bytes);
    // A text is a length byte and a fixed space: the description starts at 63, so the data type
    // stands at 63 + 1 + 100 = 164. The runs at 177, 278, 379 and 487 begin after the length byte,
    // which the decoded copy below covers.
    ExpectBytesAt(bytes, {
                             {0, {3, 0, 4, 'H', 'o', 's', 't', 0}},
                             {63, {1, 'd', 0}},
                             {164, {1, 31, 30, 0, 2, 31, 0, 2, 39, 0, 1, 2}},
                             {177, {'a', 0}},
                             {278, {'z', 0}},
                             {379, {'m', 0}},
                             {479, {4, 1, 0x44, 0x33, 0x22, 0x11, 1}},
                             {487, {'o', 0}},
                             {587, {8, 0, 9, 0, 2, 'd', 'b', 0}},
                             {692, {0}},
                         });
    EXPECT_EQ(DecodeFieldDefinition(bytes), f);
}

}  // namespace
}  // namespace cairn
