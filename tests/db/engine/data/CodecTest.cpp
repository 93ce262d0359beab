// Byte layouts of the data header and the field definition.

#include <gtest/gtest.h>

#include <array>

#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DataHeader.h"
#include "db/engine/data/FieldDefinition.h"

namespace cairn {
namespace {

TEST(DataHeaderCodec, FieldsLandAtTheirOffsets)
{
    TDataHeader h;
    h.UpdateStamp = 0x01020304;
    h.VersionNum = 6;
    h.FileSignature.fill(0xAB);
    h.NextFreeRecord = 7;
    h.NextEndingRecord = 9;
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

    // Zeroed first, so that a byte the encoder does not set reads as 0 in the checks below.
    std::array<std::uint8_t, DataHeaderSize> bytes{};
    EncodeDataHeader(h, bytes);
    const std::uint8_t* p = bytes.data();
    EXPECT_EQ(GetU32(p + 0), 0x01020304u);
    EXPECT_EQ(p[8], 6);
    // The signature takes bytes 9 to 24; looking at both ends shows that it is copied at full
    // length and not shifted.
    EXPECT_EQ(p[9], 0xAB);
    EXPECT_EQ(p[24], 0xAB);
    // The fields are packed without padding, so this 32-bit value starts at an odd offset and is
    // read through the byte helpers, not through a cast pointer.
    EXPECT_EQ(GetI32(p + 25), 7);
    EXPECT_EQ(GetI32(p + 29), 9);
    // A negative identifier must keep its sign on the way to the bytes and back.
    EXPECT_EQ(GetI32(p + 33), -2);
    EXPECT_EQ(GetI32(p + 37), 100);
    EXPECT_EQ(GetI32(p + 41), 5);
    EXPECT_EQ(GetU16(p + 45), 104);
    EXPECT_EQ(GetU16(p + 47), 6);
    EXPECT_EQ(GetU16(p + 49), 1);
    EXPECT_EQ(GetI32(p + 51), 512);
    EXPECT_EQ(GetI32(p + 55), 3);
    EXPECT_EQ(GetI32(p + 59), 4096);
    EXPECT_EQ(GetDouble(p + 63), -652296.5);
    // Short strings are a length byte followed by the text. The description's text area runs from
    // 72 to 171, and the next field follows at 172 however short the text is.
    EXPECT_EQ(p[71], 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 72), 3), "log");
    EXPECT_EQ(p[172], 1);
    EXPECT_EQ(p[173], 0xCD);
    EXPECT_EQ(p[188], 0xCD);
    EXPECT_EQ(GetI32(p + 189), 1033);
    EXPECT_EQ(GetU16(p + 193), 1);
    EXPECT_EQ(GetU16(p + 195), 2);
    EXPECT_EQ(p[197], 1);
    EXPECT_EQ(p[198], 0);

    // Encoding the decoded header again and comparing all the bytes covers the fields that are not
    // compared one by one: a field lost in decoding would show as a difference.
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
    // The text area is 100 bytes. A decoder that followed the length byte of 255 would run on into
    // the encryption flag, the digest and whatever comes after them.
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
    const std::uint8_t* p = bytes.data();
    EXPECT_EQ(GetU16(p + 0), 3);
    // The name has its length at 2 and its text from 3. The description's length byte at 63 shows
    // that the name area keeps its full width for a name of four letters.
    EXPECT_EQ(p[2], 4);
    EXPECT_EQ(p[3], 'H');
    EXPECT_EQ(p[63], 1);
    EXPECT_EQ(p[164], 1);
    EXPECT_EQ(p[165], 31);
    EXPECT_EQ(GetU16(p + 166), 30);
    EXPECT_EQ(p[168], 2);
    EXPECT_EQ(GetU16(p + 169), 31);
    EXPECT_EQ(p[171], 2);
    EXPECT_EQ(GetU16(p + 172), 39);
    EXPECT_EQ(p[174], 1);
    EXPECT_EQ(p[175], 2);
    // Minimum, maximum and default each take 101 bytes, a length byte and 100 of text, so their
    // first characters lie at 177, 278 and 379.
    EXPECT_EQ(p[177], 'a');
    EXPECT_EQ(p[278], 'z');
    EXPECT_EQ(p[379], 'm');
    EXPECT_EQ(p[479], 4);
    EXPECT_EQ(p[480], 1);
    EXPECT_EQ(GetU32(p + 481), 0x11223344u);
    EXPECT_EQ(p[485], 1);
    EXPECT_EQ(p[487], 'o');
    EXPECT_EQ(GetU16(p + 587), 8);
    EXPECT_EQ(GetU16(p + 589), 9);
    EXPECT_EQ(p[591], 2);
    EXPECT_EQ(p[592], 'd');
    // Two letters fill only 592 and 593, so nothing set above reaches this byte.
    EXPECT_EQ(p[692], 0);
    // The offsets above check the encoder alone; this equality checks that the decoder reads the
    // same places.
    EXPECT_EQ(DecodeFieldDefinition(bytes), f);
}

}  // namespace
}  // namespace cairn
