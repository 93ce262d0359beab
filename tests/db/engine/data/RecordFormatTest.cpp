// Field values in record buffers, defaults, constraints, identifiers, hashes.

#include <gtest/gtest.h>

#include <cstring>

#include "LogTable.h"
#include "db/engine/core/DataEngine.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DecimalCodec.h"
#include "db/engine/data/FieldValidation.h"
#include "db/engine/data/LiteralText.h"
#include "db/engine/data/RecordFormat.h"
#include "db/engine/data/RecordLayout.h"

namespace cairn {
namespace {

using test::MakeField;

// Checks how TRecordFormat reads, writes, defaults, numbers, validates and hashes field values in
// a raw record buffer. A record starts with a 25-byte slot header, followed by an indicator byte
// and a value area for each field. MakeFormat validates the definitions first, since that step
// gives them the offsets the format needs; Text and Le turn values into the byte spans PutField
// takes. TCounters holds the last used identifiers in memory, so numbering can be tested without a
// table file.
std::span<const std::uint8_t> Text(std::string_view s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The buffer takes its size from T, and the caller names T explicitly so that it agrees with the
// writer passed in.
template <class T>
std::vector<std::uint8_t> Le(T value, void (*put)(std::uint8_t*, T))
{
    std::vector<std::uint8_t> bytes(sizeof(T));
    put(bytes.data(), value);
    return bytes;
}

TRecordFormat MakeFormat(TDataEngine& engine, std::vector<TFieldDefinition> fields)
{
    ValidateFieldDefinitions(engine, "t", fields);
    // The last field ends the record, with one byte added for its indicator: for the log table 93
    // + 4 + 1 = 98, which is rounded up to 104. The list must not be empty.
    const std::uint32_t end = fields.back().Offset + fields.back().DataSize + 1u;
    return TRecordFormat(engine, "t", fields, static_cast<std::uint16_t>(RoundedRecordLength(end)), 0);
}

// Both counters start at 0, so the first identifier handed out is 1. They are public so that tests
// can set a starting point and see when the format moves them.
struct TCounters : TRecordCounters {
    std::int32_t LastRecordID = 0, LastAutoIncID = 0;
    std::int32_t GetLastRecordID() override { return LastRecordID; }
    void SetLastRecordID(std::int32_t v) override { LastRecordID = v; }
    std::int32_t GetLastAutoIncID() override { return LastAutoIncID; }
    void SetLastAutoIncID(std::int32_t v) override { LastAutoIncID = v; }
};

TEST(RecordFormat, LogRowByteForByte)
{
    TDataEngine engine;
    TRecordFormat format = MakeFormat(engine, test::LogTableFields());
    ASSERT_EQ(format.RecordLength(), 104);
    format.SetNowSource([] { return 41297.5; });
    // Filled with 0xEE so that any byte InitRecord fails to clear shows up in the comparison
    // below.
    std::vector<std::uint8_t> row(104, 0xEE);
    format.InitRecord(row);
    TCounters counters;
    // With false, both calls put the next number in the row and leave the counters alone.
    format.SetAutoIncFields(row, counters, false);
    format.SetRecordID(row, counters, false);
    format.PutField(3, row, Text("example"));
    format.PutField(4, row, Text("192.0.2.1"));
    format.PutField(5, row, Le<std::int32_t>(23, PutI32));
    format.PutField(6, row, Le<std::int32_t>(32, PutI32));

    // Built by hand from the layout: the record identifier sits at byte 5 of the slot header, and
    // each field has a 1 in its indicator byte and its value in the next. Unused character bytes
    // and the tail from 98 to 103 must be zero.
    std::vector<std::uint8_t> expected(104, 0);
    PutI32(&expected[5], 1);
    expected[25] = 1;
    PutI32(&expected[26], 1);
    expected[30] = 1;
    PutDouble(&expected[31], 63494625600000.0);
    expected[39] = 1;
    std::memcpy(&expected[40], "example", 7);
    expected[71] = 1;
    std::memcpy(&expected[72], "192.0.2.1", 9);
    expected[88] = 1;
    expected[89] = 23;
    expected[93] = 1;
    expected[94] = 32;
    EXPECT_EQ(row, expected);

    std::array<std::uint8_t, 8> stamp{};
    // GetField returns true for a null field, so false means that a value was copied.
    EXPECT_FALSE(format.GetField(2, row, stamp));
    EXPECT_EQ(GetDouble(stamp.data()), 63494625600000.0);
    std::array<std::uint8_t, 4> id{};
    // The record identifier has a field number of its own and is read from the slot header.
    EXPECT_FALSE(format.GetField(RecordIDFieldNum, row, id));
    EXPECT_EQ(GetI32(id.data()), 1);
}

TEST(RecordFormat, CharacterRules)
{
    TDataEngine engine;
    std::vector<TFieldDefinition> fields{MakeField(1, "v", TypeChar, 0, 30), MakeField(2, "c", TypeChar, SubTypeFixedChar, 5),
                                         MakeField(3, "u", TypeChar, 0, 10), MakeField(4, "l", TypeChar, 0, 10)};
    // CharCase 2 stores upper case and 1 stores lower case.
    fields[2].CharCase = 2;
    fields[3].CharCase = 1;
    TRecordFormat format = MakeFormat(engine, fields);
    std::vector<std::uint8_t> row(format.RecordLength(), 0);
    // The 40 zero bytes exceed the longest field of 30, so the text read back is terminated
    // whatever was stored.
    auto read = [&](std::uint16_t n) {
        std::vector<std::uint8_t> value(40, 0);
        const bool blank = format.GetField(n, row, value);
        return std::make_pair(blank, std::string(reinterpret_cast<const char*>(value.data())));
    };
    // Text longer than the field is cut to its 30 characters without an error.
    format.PutField(1, row, Text(std::string(40, 'x')));
    EXPECT_EQ(read(1), std::make_pair(false, std::string(30, 'x')));
    format.PutField(1, row, Text("abc   "));
    EXPECT_EQ(read(1), std::make_pair(false, std::string("abc")));
    format.PutField(1, row, Text(""));
    EXPECT_EQ(read(1), std::make_pair(true, std::string()));
    // Trailing spaces are dropped from a varying field, so a value of spaces becomes empty and is
    // stored as null. The fixed field below keeps its trailing space.
    format.PutField(1, row, Text("   "));
    EXPECT_TRUE(read(1).first);
    format.PutField(2, row, Text("ab "));
    EXPECT_EQ(read(2), std::make_pair(false, std::string("ab ")));
    // \xFC has an upper-case form in the single-byte set and becomes \xDC, while \xDF has none and
    // stays. The literal is split because the "e" would otherwise be read as another hexadecimal
    // digit.
    format.PutField(3, row, Text("Gr\xFC\xDF"
                                 "e"));
    EXPECT_EQ(read(3).second, "GR\xDC\xDF"
                              "E");
    format.PutField(4, row, Text("ABC"));
    EXPECT_EQ(read(4).second, "abc");
    format.PutNull(4, row);
    EXPECT_TRUE(read(4).first);
}

TEST(RecordFormat, BooleanBlobAndHiddenFields)
{
    TDataEngine engine;
    TRecordFormat format = MakeFormat(engine, {MakeField(1, "b", TypeBoolean), MakeField(2, "m", TypeBlob)});
    std::vector<std::uint8_t> row(format.RecordLength(), 0);
    // A true value is normalised, so 7 is stored as 1.
    format.PutField(1, row, Le<std::uint16_t>(7, PutU16));
    std::array<std::uint8_t, 2> flag{};
    format.GetField(1, row, flag);
    EXPECT_EQ(GetU16(flag.data()), 1);

    const std::uint16_t blob = format.Fields()[1].Offset;
    // For this negative value the indicator follows the blobEmpty argument instead of being set by
    // the write itself.
    format.PutField(2, row, Le<std::int32_t>(-3, PutI32), /*blobEmpty=*/false);
    EXPECT_EQ(row[blob], 1);
    format.PutField(2, row, Le<std::int32_t>(-3, PutI32), /*blobEmpty=*/true);
    EXPECT_EQ(row[blob], 0);
    format.PutField(2, row, Le<std::int32_t>(12, PutI32));
    EXPECT_EQ(row[blob], 0);  // a block number leaves the indicator as it was
    format.PutBlobSignature(2, row, 99);
    format.PutNull(2, row);
    EXPECT_EQ(format.GetBlobSignature(2, row), 99);  // BLOB fields keep their 8 bytes

    // Writing to the identifier's field number has no effect and raises no error; the header keeps
    // its 0.
    format.PutField(RecordIDFieldNum, row, Le<std::int32_t>(5, PutI32));
    EXPECT_EQ(GetRecordID(row), 0);
    try {
        // A number that belongs to no field is an error, unlike the identifier above.
        format.PutField(9, row, Text("x"));
        ADD_FAILURE();
    } catch (const ECairnEngineError& e) {
        EXPECT_EQ(e.ErrorCode(), 9985);
    }
}

TEST(RecordFormat, IdentifiersAndAutoIncrement)
{
    TDataEngine engine;
    TRecordFormat format = MakeFormat(engine, test::LogTableFields());
    TCounters counters;
    counters.LastAutoIncID = 5;
    std::vector<std::uint8_t> row(104, 0);
    // A value already in the row is kept. Because 100 is above the counter's 5, the later call
    // with true moves the counter to 100.
    format.PutField(1, row, Le<std::int32_t>(100, PutI32));
    format.SetAutoIncFields(row, counters, false);
    EXPECT_EQ(GetI32(&row[26]), 100);
    EXPECT_EQ(format.SetAutoIncFields(row, counters, true), 100);
    EXPECT_EQ(counters.LastAutoIncID, 100);
    // Null asks for a new number again, which is the counter plus one.
    format.PutNull(1, row);
    format.SetAutoIncFields(row, counters, false);
    EXPECT_EQ(GetI32(&row[26]), 101);
    EXPECT_EQ(counters.LastAutoIncID, 100);  // unchanged until written

    // The last identifier is the largest 32-bit value, so the next one wraps to 1 instead of
    // overflowing.
    counters.LastRecordID = 2147483647;
    format.SetRecordID(row, counters, false);
    EXPECT_EQ(GetRecordID(row), 1);
    format.SetRecordID(row, counters, true);
    EXPECT_EQ(counters.LastRecordID, 1);
    // A call with false replaces the identifier in the row, so a row that held 1 now gets 2.
    format.SetRecordID(row, counters, false);
    EXPECT_EQ(GetRecordID(row), 2);
    PutRecordID(row, 50);  // kept by the caller
    // With true, the counter takes whatever identifier the row holds, even one that skips ahead.
    format.SetRecordID(row, counters, true);
    EXPECT_EQ(counters.LastRecordID, 50);
}

TEST(RecordFormat, DefaultsOfEveryKind)
{
    TDataEngine engine;
    std::vector<TFieldDefinition> fields{
        MakeField(1, "d", TypeDate), MakeField(2, "t", TypeTime), MakeField(3, "ts", TypeTimestamp),
        MakeField(4, "td", TypeTimestamp), MakeField(5, "tt", TypeTimestamp), MakeField(6, "b", TypeBoolean),
        MakeField(7, "s", TypeSmallInt), MakeField(8, "l", TypeLargeInt), MakeField(9, "f", TypeFloat),
        MakeField(10, "n", TypeDecimal), MakeField(11, "c", TypeChar, 0, 10), MakeField(12, "g", TypeChar, SubTypeGuid, 38),
        MakeField(13, "lit", TypeTimestamp)};
    const char* defaults[] = {"CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_DATE", "CURRENT_TIME",
                              "true", "-7", "9000000000", "2.5", "1.005", "hi", "CURRENT_GUID", "2013-05-07 14:05"};
    // Fields and defaults are matched by position, so both lists must keep the same order and
    // length.
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i].Default = defaults[i];
    // Index 9 is field number 10, the decimal.
    fields[9].Decimals = 2;
    TRecordFormat format = MakeFormat(engine, fields);
    format.SetNowSource([] { return 41297.75; });  // 2013-01-23 18:00
    std::vector<std::uint8_t> row(format.RecordLength(), 0);
    format.InitRecord(row);
    // Takes a position from 0, not a field number, and skips the indicator byte to reach the
    // value.
    auto area = [&](std::size_t i) { return &row[format.Fields()[i].Offset + 1u]; };
    // The clock reads 41297.75, which is day 693594 + 41297 = 734891 and 0.75 * 86,400,000 =
    // 64,800,000 ms.
    EXPECT_EQ(GetI32(area(0)), 734891);
    EXPECT_EQ(GetI32(area(1)), 64800000);
    EXPECT_EQ(GetDouble(area(2)), 734891.0 * 86400000 + 64800000);
    // In a timestamp, CURRENT_DATE means midnight of that day, while CURRENT_TIME below uses day
    // 693594, the zero day of TDateTime.
    EXPECT_EQ(GetDouble(area(3)), 734891.0 * 86400000);
    EXPECT_EQ(GetDouble(area(4)), 693594.0 * 86400000 + 64800000);
    EXPECT_EQ(GetU16(area(5)), 1);
    EXPECT_EQ(GetI16(area(6)), -7);
    EXPECT_EQ(GetI64(area(7)), 9000000000);
    EXPECT_EQ(GetDouble(area(8)), 2.5);
    // Decimals are read back in units of 1/10000.
    std::int64_t decimal = 0;
    ASSERT_TRUE(DecodeDecimal(std::span<const std::uint8_t, 34>(area(9), 34), decimal));
    EXPECT_EQ(decimal, 10100);  // 1.005 kept with two decimals: 1.01
    EXPECT_STREQ(reinterpret_cast<const char*>(area(10)), "hi");
    // 36 characters of identifier and two braces, which fill the field's length.
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(area(11))), 38u);
    EXPECT_EQ(area(11)[0], '{');
    EXPECT_EQ(GetDouble(area(12)), 63503618700000.0);  // day 734995, 50,700,000 ms
}

TEST(RecordFormat, ValidityChecks)
{
    TDataEngine engine;
    std::vector<TFieldDefinition> fields{MakeField(1, "name", TypeChar, 0, 10), MakeField(2, "n", TypeInteger),
                                         MakeField(3, "code", TypeChar, 0, 5)};
    fields[0].Required = true;
    fields[1].Minimum = "-5";
    fields[1].Maximum = "10";
    fields[2].Minimum = "b";
    TRecordFormat format = MakeFormat(engine, fields);
    std::vector<std::uint8_t> row(format.RecordLength(), 0);
    // Works on the row itself by reference, so each call judges what the writes before it left
    // there.
    auto code = [&] {
        try {
            format.CheckRecordValidity(row);
        } catch (const ECairnEngineError& e) {
            return e.ErrorCode();
        }
        return std::uint16_t{0};
    };
    // An empty text is stored as null, which breaks Required. The third field is also below its
    // minimum at this point, yet 9732 is what must be reported.
    format.PutField(1, row, Text(""));
    EXPECT_EQ(code(), 9732);
    format.PutField(1, row, Text("x"));
    EXPECT_EQ(code(), 9730);  // the null character field compares as the empty text
    format.PutField(3, row, Text("b"));
    EXPECT_EQ(code(), 0);  // bounds are inclusive; a null integer is not compared
    // The other two fields are now valid, so the integer alone decides the result. Both bounds
    // pass, and one step beyond either gives its own code.
    for (const auto& [value, expected] : std::vector<std::pair<std::int32_t, std::uint16_t>>{
             {-6, 9730}, {-5, 0}, {10, 0}, {11, 9731}}) {
        format.PutField(2, row, Le<std::int32_t>(value, PutI32));
        EXPECT_EQ(code(), expected) << value;
    }
}

TEST(RecordFormat, HashCoversFieldsOnlyAndSkipsBlobs)
{
    TDataEngine engine;
    TRecordFormat plain = MakeFormat(engine, test::LogTableFields());
    std::vector<std::uint8_t> row(104, 0);
    plain.PutField(3, row, Text("example"));
    // The hashed bytes are pinned first, so a wrong digest below cannot be caused by a different
    // row.
    std::vector<std::uint8_t> expectedRow(104, 0);
    expectedRow[39] = 1;
    std::memcpy(&expectedRow[40], "example", 7);
    ASSERT_EQ(row, expectedRow);
    // MD5 of bytes 25 to 103 of that row, computed outside the engine.
    const TMd5Digest hash = plain.CalcRecordHash(row);
    EXPECT_EQ(hash, (TMd5Digest{0x6A, 0x7A, 0x99, 0x93, 0xE0, 0xE6, 0xD6, 0x67, 0x7B, 0x04, 0xE4, 0x9F, 0x55, 0x26,
                                0x2B, 0x18}));
    PutRecordID(row, 77);  // the slot header is not hashed
    // Changes a further byte of the slot header, which must not affect the hash either.
    row[0] = 1;
    EXPECT_EQ(plain.CalcRecordHash(row), hash);

    // The rows share the integer and differ in the BLOB area, so equal hashes show that the area
    // is left out.
    TRecordFormat withBlob = MakeFormat(engine, {MakeField(1, "a", TypeInteger), MakeField(2, "m", TypeBlob)});
    std::vector<std::uint8_t> a(withBlob.RecordLength(), 0), b(withBlob.RecordLength(), 0);
    withBlob.PutField(1, a, Le<std::int32_t>(3, PutI32));
    withBlob.PutField(1, b, Le<std::int32_t>(3, PutI32));
    withBlob.PutField(2, b, Le<std::int32_t>(-1, PutI32));
    EXPECT_EQ(withBlob.CalcRecordHash(a), withBlob.CalcRecordHash(b));
}

TEST(RecordFormat, RefusesDefinitionsOutsideTheRecord)
{
    TDataEngine engine;
    std::vector<TFieldDefinition> fields = test::LogTableFields();
    ValidateFieldDefinitions(engine, "t", fields);
    auto codeOf = [&](const std::vector<TFieldDefinition>& defs, std::uint16_t length) {
        try {
            // The object is discarded at once; what counts is whether its constructor accepts the
            // definitions.
            TRecordFormat(engine, "t", defs, length, 0);
        } catch (const ECairnEngineError& e) {
            return e.ErrorCode();
        }
        return std::uint16_t{0};
    };
    EXPECT_EQ(codeOf(fields, 104), 0);
    // The last field ends at 93 + 1 + 4 = 98, so 96 bytes cut it off, and 24 do not even hold the
    // slot header.
    EXPECT_EQ(codeOf(fields, 96), 8961);
    EXPECT_EQ(codeOf(fields, 24), 8961);
    // Each damaged list starts from a copy of the valid one, so it has one fault and the full
    // length of 104 cannot be the cause.
    std::vector<TFieldDefinition> narrow = fields;
    narrow[5].DataSize = 1;  // an INTEGER is read as four bytes
    EXPECT_EQ(codeOf(narrow, 104), 8961);
    std::vector<TFieldDefinition> early = fields;
    early[0].Offset = 3;  // inside the slot header
    EXPECT_EQ(codeOf(early, 104), 8961);
}

}  // namespace
}  // namespace cairn
