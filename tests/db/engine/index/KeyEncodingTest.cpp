// Keys: the order-preserving value forms, key building from records, and
// comparison with descending and collated segments.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DecimalCodec.h"
#include "db/engine/index/KeyBuilder.h"
#include "db/engine/index/KeyEncoding.h"

namespace cairn {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The buffer gets the length KeyValueLength gives, and whole vectors are compared later, so a
// wrong length fails a test as surely as a wrong byte.
Bytes Encode(std::uint8_t Type, const Bytes& Value)
{
    Bytes Out(KeyValueLength(Type, static_cast<std::uint16_t>(Value.size())));
    EncodeKeyValue(Type, Value.data(), static_cast<std::uint16_t>(Value.size()), Out.data());
    return Out;
}

Bytes I32(std::int32_t v)
{
    Bytes b(4);
    PutI32(b.data(), v);
    return b;
}
Bytes I16(std::int16_t v)
{
    Bytes b(2);
    PutI16(b.data(), v);
    return b;
}
Bytes U16(std::uint16_t v)
{
    Bytes b(2);
    PutU16(b.data(), v);
    return b;
}
Bytes I64(std::int64_t v)
{
    Bytes b(8);
    PutI64(b.data(), v);
    return b;
}
Bytes F64(double v)
{
    Bytes b(8);
    PutDouble(b.data(), v);
    return b;
}
Bytes Dec(std::int64_t v)
{
    // The second argument is the same 4 for every value, so the order of the integers passed in is
    // also the order of the decimals.
    Bytes b(34);
    EncodeDecimal(v, 4, std::span<std::uint8_t, 34>(b.data(), 34));
    return b;
}

struct TOrderCase {
    const char* Name;
    std::uint8_t Type;
    std::vector<Bytes> Ascending;  // values in their true order
};

// Covers each type through its sorted list. Vectors compare byte by byte as unsigned numbers,
// which for equal lengths is the order memcmp gives.
TEST(KeyEncoding, FormsSortValuesInTheirTrueOrderAsPlainBytes)
{
    const TOrderCase Cases[] = {
        {"INTEGER", TypeInteger, {I32(INT32_MIN), I32(-1), I32(0), I32(1), I32(INT32_MAX)}},
        {"DATE", TypeDate, {I32(-5), I32(693594), I32(734891)}},
        {"SMALLINT", TypeSmallInt, {I16(-32768), I16(-1), I16(0), I16(1), I16(32767)}},
        {"WORD", TypeWord, {U16(0), U16(255), U16(256), U16(65535)}},
        {"BOOLEAN", TypeBoolean, {U16(0), U16(1)}},
        {"LARGEINT", TypeLargeInt, {I64(INT64_MIN), I64(-1), I64(0), I64(1), I64(INT64_MAX)}},
        {"FLOAT", TypeFloat, {F64(-1e300), F64(-1.5), F64(-0.5), F64(0.0), F64(0.5), F64(1.5), F64(1e300)}},
        {"FLOAT limits", TypeFloat, {F64(-std::numeric_limits<double>::infinity()), F64(-std::numeric_limits<double>::denorm_min()), F64(0.0), F64(std::numeric_limits<double>::denorm_min()), F64(std::numeric_limits<double>::infinity()), F64(std::numeric_limits<double>::quiet_NaN())}},
        {"TIMESTAMP", TypeTimestamp, {F64(0), F64(63494625600000.0), F64(63494625600001.0)}},
        {"DECIMAL", TypeDecimal, {Dec(-123456), Dec(-1), Dec(0), Dec(1), Dec(99990000)}},
    };
    for (const TOrderCase& Case : Cases) {
        // Checking neighbours is enough, because the order of byte strings is transitive. A
        // failure names the position of the higher value of the pair.
        for (std::size_t i = 1; i < Case.Ascending.size(); ++i) {
            const Bytes Lower = Encode(Case.Type, Case.Ascending[i - 1]);
            const Bytes Higher = Encode(Case.Type, Case.Ascending[i]);
            EXPECT_LT(Lower, Higher) << Case.Name << " value " << i;
        }
    }
}

TEST(KeyEncoding, ExactBytesOfTheIntegerAndFloatForms)
{
    // The sign bit is flipped and the high byte comes first: 1 is 0x00000001 and becomes
    // 0x80000001, while -1 is 0xFFFFFFFF and becomes 0x7FFFFFFF, just below the form of zero.
    EXPECT_EQ(Encode(TypeInteger, I32(1)), (Bytes{0x80, 0, 0, 1}));
    EXPECT_EQ(Encode(TypeInteger, I32(-1)), (Bytes{0x7F, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Encode(TypeFloat, F64(0.0)), (Bytes{0x80, 0, 0, 0, 0, 0, 0, 0}));
    // The two zeros differ in their sign bit but are equal as numbers, so they must share one key.
    EXPECT_EQ(Encode(TypeFloat, F64(-0.0)), Encode(TypeFloat, F64(0.0)));
    // A negative double has all its bits inverted, which makes larger magnitudes sort lower: -0.5
    // is 0xBFE0000000000000 and becomes 0x401FFFFFFFFFFFFF.
    EXPECT_EQ(Encode(TypeFloat, F64(-0.5)), (Bytes{0x40, 0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Encode(TypeChar, Bytes{'a', 'b', 0, 'x'}), (Bytes{'a', 'b', 0, 0}));  // bytes after the terminator drop
}

TEST(KeyEncoding, EveryNaNSortsAsOneValueAfterInfinity)
{
    // The patterns differ in sign, in the quiet bit and in payload. Encoded like ordinary numbers
    // they would scatter, with a negative one landing below minus infinity.
    const double NaNs[] = {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::signaling_NaN(), std::bit_cast<double>(0x7FF0000000000001ull)};
    const Bytes Infinity = Encode(TypeFloat, F64(std::numeric_limits<double>::infinity()));
    for (double NaN : NaNs) {
        EXPECT_EQ(Encode(TypeFloat, F64(NaN)), Encode(TypeFloat, F64(NaNs[0])));
        EXPECT_GT(Encode(TypeFloat, F64(NaN)), Infinity);
    }
}

// UTF-16LE value area of a WIDECHAR(n) field: 2n + 1 bytes.
Bytes Wide(std::u16string_view Text, std::size_t Units = 4)
{
    // A text longer than the field is a mistake in the test, not a value to cut.
    if (Text.size() > Units) throw std::length_error("the text is longer than the field");
    // Four units take 2 * 4 + 1 = 9 bytes. The zero fill ends a shorter text with a zero unit and
    // leaves the odd last byte zero.
    Bytes Area(2 * Units + 1, 0);
    for (std::size_t i = 0; i < Text.size(); ++i) PutU16(Area.data() + 2 * i, Text[i]);
    return Area;
}

// The key form is as long as the stored area. A null UpperCase leaves the case of the text as it
// is.
Bytes EncodeWide(const Bytes& Area, const TLocaleCharMap* UpperCase = nullptr)
{
    Bytes Out(Area.size());
    EncodeKeyWideText(Area.data(), static_cast<std::uint16_t>(Area.size()), Out.data(), UpperCase);
    return Out;
}

TEST(KeyEncoding, WideTextKeepsEveryUnitAndSortsByUnit)
{
    // The stored bytes 41 00 42 00 become 00 41 00 42: with the high byte first, comparing bytes
    // gives the same order as comparing units.
    EXPECT_EQ(EncodeWide(Wide(u"AB")), (Bytes{0, 'A', 0, 'B', 0, 0, 0, 0, 0}));
    EXPECT_NE(EncodeWide(Wide(u"AB")), EncodeWide(Wide(u"AC")));
    // The pair with U+0100 shows why the bytes are swapped: 'B' is 0x0042 and sorts before 0x0100,
    // but as stored, low byte first, 42 00 would sort after 00 01.
    const std::u16string_view Ascending[] = {u"", u"A", u"AB", u"AB\u00e9", u"A\u0100", u"B"};
    for (std::size_t i = 1; i < std::size(Ascending); ++i)
        EXPECT_LT(EncodeWide(Wide(Ascending[i - 1])), EncodeWide(Wide(Ascending[i]))) << i;
    // A zero unit ends the text; case folding touches only the 8-bit units.
    Bytes Cut = Wide(u"AB");
    // Bytes 6 and 7 are the fourth unit, behind the zero unit at bytes 4 and 5, so the Z must not
    // reach the key.
    PutU16(Cut.data() + 6, 'Z');
    EXPECT_EQ(EncodeWide(Cut), EncodeWide(Wide(u"AB")));
    EXPECT_EQ(EncodeWide(Wide(u"ab\u00e9\u0161"), &AnsiCharMap()), EncodeWide(Wide(u"AB\u00c9\u0161")));
}

// A record with: indicator+INTEGER at 25, indicator+VARCHAR(5) at 30.
Bytes MakeRecord(std::int32_t RecordID, std::optional<std::int32_t> Number, const char* Text)
{
    Bytes Record(40, 0);
    PutI32(Record.data() + 5, RecordID);
    // Without a number the indicator at 25 stays 0, which marks the field null.
    if (Number) {
        Record[25] = 1;
        PutI32(Record.data() + 26, *Number);
    }
    // An empty text is stored as null, just like a null pointer. The copy leaves out the
    // terminator, which the zero-filled record supplies.
    if (Text && *Text) {
        Record[30] = 1;
        std::memcpy(Record.data() + 31, Text, std::strlen(Text));
    }
    return Record;
}

// The offset is that of the indicator byte and the value follows it, while the length counts the
// value alone. The segments in the key therefore take 1 + 4 and 1 + 6 bytes.
const TKeyFieldInfo NumberField{1, TypeInteger, 4, 25, false};
const TKeyFieldInfo TextField{2, TypeChar, 6, 30, false};

// Only the first segment can be made descending here. The key fields themselves are handed to the
// builder separately.
TIndexDefinition Definition(bool Unique, bool CaseInsensitive = false, bool DescendingFirst = false)
{
    TIndexDefinition D;
    D.KeyUnique = Unique;
    D.KeyCaseInsensitive = CaseInsensitive;
    D.KeyDescendingFields[0] = DescendingFirst;
    return D;
}

TEST(KeyBuilder, RecordIDKeyOfTheLogTable)
{
    TKeyBuilder Builder(MakeAutoPrimaryIndex(), {RecordIDKeyField()});
    EXPECT_EQ(Builder.Format().KeySize, 5);
    // The leading 1 is the segment's not-null indicator, followed by the 4-byte form of record
    // identifier 1.
    EXPECT_EQ(Builder.GetKeyValues(MakeRecord(1, std::nullopt, nullptr)), (Bytes{1, 0x80, 0, 0, 1}));
}

TEST(KeyBuilder, SegmentsNullsCaseAndRecordIdentifierSuffix)
{
    TKeyBuilder Builder(Definition(false, true), {NumberField, TextField});
    // The last 4 bytes hold the record identifier, which a non-unique index appends so that
    // records with equal values still get different keys.
    ASSERT_EQ(Builder.Format().KeySize, 5 + 7 + 4);
    const Bytes Key = Builder.GetKeyValues(MakeRecord(7, -1, "ab\xe9"));
    // The number -1 gives 7F FF FF FF, the text is folded to upper case including 0xE9 to 0xC9,
    // zeros fill it to 6 bytes, and identifier 7 closes the key.
    EXPECT_EQ(Key, (Bytes{1, 0x7F, 0xFF, 0xFF, 0xFF, 1, 'A', 'B', 0xC9, 0, 0, 0, 0x80, 0, 0, 7}));
    // A null sorts before every value, also before the smallest integer.
    const Bytes Null = Builder.GetKeyValues(MakeRecord(8, std::nullopt, nullptr));
    EXPECT_EQ(Null, (Bytes{0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 8}));
    // INT32_MIN encodes as four zero bytes, below the 80 00 00 00 in the null key, so it is the
    // indicator alone that puts the null first. The temporary key lives until the end of the full
    // expression, which keeps its data pointer valid during the call.
    EXPECT_LT(CompareKeys(Builder.Format(), Null.data(), Builder.GetKeyValues(MakeRecord(9, INT32_MIN, "")).data()), 0);
}

TEST(KeyBuilder, DescendingSegmentReversesOnlyItsOwnOrder)
{
    TKeyBuilder Builder(Definition(true, false, true), {NumberField, TextField});
    const Bytes One = Builder.GetKeyValues(MakeRecord(1, 1, "b"));
    const Bytes Two = Builder.GetKeyValues(MakeRecord(2, 2, "a"));
    const Bytes TwoB = Builder.GetKeyValues(MakeRecord(3, 2, "b"));
    // The number segment is descending, so 1 sorts after 2 and decides before the texts are looked
    // at.
    EXPECT_GT(CompareKeys(Builder.Format(), One.data(), Two.data()), 0);
    // With the number 2 in both keys the text decides, and it still ascends: "a" before "b".
    EXPECT_LT(CompareKeys(Builder.Format(), Two.data(), TwoB.data()), 0);
    EXPECT_EQ(CompareKeys(Builder.Format(), TwoB.data(), TwoB.data()), 0);
}

TEST(KeyBuilder, NonZeroLocaleComparesTextByCollation)
{
    // A collation that sorts 'b' before 'a' shows the text is not compared as bytes.
    TLocaleCharMap Reversed = AnsiCharMap();
    // Only a local copy of the map is changed. It is declared before the builder that receives its
    // address, and so outlives it.
    std::swap(Reversed.SortOrder['a'], Reversed.SortOrder['b']);
    TKeyBuilder Builder(Definition(true), {TextField}, &Reversed);
    const Bytes A = Builder.GetKeyValues(MakeRecord(1, std::nullopt, "a"));
    const Bytes B = Builder.GetKeyValues(MakeRecord(2, std::nullopt, "b"));
    const Bytes Null = Builder.GetKeyValues(MakeRecord(3, std::nullopt, nullptr));
    EXPECT_GT(CompareKeys(Builder.Format(), A.data(), B.data()), 0);
    EXPECT_LT(CompareKeys(Builder.Format(), Null.data(), B.data()), 0);  // indicator first
    TKeyBuilder Plain(Definition(true), {TextField});
    // The same two keys compare the other way under a format without the collation, so the order
    // comes from the format given to CompareKeys.
    EXPECT_LT(CompareKeys(Plain.Format(), A.data(), B.data()), 0);
}

TEST(KeyBuilder, UniqueWideTextIndexTellsKeysApartBeyondTheFirstCharacter)
{
    // The length 9 is the value area of four units, 2 * 4 + 1. With the indicator the key takes 10
    // bytes, and a unique index adds no record identifier.
    const TKeyFieldInfo WideField{3, TypeChar, 9, 30, false, SubTypeWideChar};
    TKeyBuilder Builder(Definition(true, true), {WideField});
    ASSERT_EQ(Builder.Format().KeySize, 10);
    auto Key = [&Builder](std::u16string_view Text) {
        Bytes Record(40, 0);
        Record[30] = 1;
        const Bytes Area = Wide(Text);
        // The 9 bytes fill positions 31 to 39, up to the very end of the 40-byte record.
        std::copy(Area.begin(), Area.end(), Record.begin() + 31);
        return Builder.GetKeyValues(Record);
    };
    // Stored as UTF-16LE, the second byte of 'A' is zero. Treated as 8-bit text, both values would
    // end there and give the same key, which a unique index would take for a duplicate.
    EXPECT_LT(CompareKeys(Builder.Format(), Key(u"AB").data(), Key(u"AC").data()), 0);
    EXPECT_EQ(CompareKeys(Builder.Format(), Key(u"ab").data(), Key(u"AB").data()), 0);
}

}  // namespace
}  // namespace cairn
