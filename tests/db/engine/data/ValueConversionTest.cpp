// Values carried over to another type, at the edges of what the new type
// holds: kept (or rounded to the nearest whole number), cut, or lost.

#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/DateTimeCodec.h"
#include "db/engine/data/DecimalCodec.h"
#include "db/engine/data/ValueConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace cairn {
namespace {

using TBytes = std::vector<std::uint8_t>;

// Builds a definition whose DataSize is computed from the same type, subtype and length, so the
// conversion sees fields that agree with themselves. Length is passed for the text fields and
// stays 0 for the others in this test.
TFieldDefinition Field(std::uint8_t Type, std::uint8_t SubType = 0, std::uint16_t Length = 0)
{
    TFieldDefinition field;
    field.DataType = Type;
    field.SubType = SubType;
    field.Length = Length;
    // Has to match the scale that Decimal() encodes with, or the decimal cases would be read at
    // another magnitude.
    field.Decimals = Type == TypeDecimal ? 4 : 0;
    field.DataSize = DataSizeOf(Type, SubType, Length);
    return field;
}

// T is deduced from both arguments and must come out the same, so each wrapper below declares
// exactly the type its Put function takes. Int16 is therefore unsigned, and -1 is passed as
// 0xFFFF.
template <class T>
TBytes Stored(T Value, void (*Put)(std::uint8_t*, T))
{
    TBytes v(sizeof(T));
    Put(v.data(), Value);
    return v;
}
TBytes Double(double Value) { return Stored(Value, PutDouble); }
TBytes Int64(std::int64_t Value) { return Stored(Value, PutI64); }
TBytes Int32(std::int32_t Value) { return Stored(Value, PutI32); }
TBytes Int16(std::uint16_t Value) { return Stored(Value, PutU16); }
// The argument counts units of 0.0001, so 25000 is 2.5 and 24999 is 2.4999.
TBytes Decimal(std::int64_t TenThousandths)
{
    TBytes v(DecimalDataSize);
    EncodeDecimal(TenThousandths, 4, std::span<std::uint8_t, DecimalDataSize>(v.data(), DecimalDataSize));
    return v;
}
// Callers pass the field length plus one, such as 6 for a length of 5, so the text is followed by
// at least one zero byte. A Value longer than Size would be shortened by the resize.
TBytes Text(const std::string& Value, std::size_t Size)
{
    TBytes v(Value.begin(), Value.end());
    v.resize(Size, 0);
    return v;
}
// Each UTF-16 unit takes two bytes and callers add one more, so six units give 13. Size must be at
// least twice the number of units, because the loop writes straight into the buffer.
TBytes Wide(const std::u16string& Value, std::size_t Size)
{
    TBytes v(Size, 0);
    for (std::size_t i = 0; i < Value.size(); ++i) PutU16(v.data() + 2 * i, Value[i]);
    return v;
}

struct TCase {
    const char* Name;
    TFieldDefinition From;
    TBytes Value;
    TFieldDefinition To;
    TConversionResult Result;
    TBytes Expected;  // the new value area, unless Lost
};

TEST(ValueConversion, KeepsCutsOrLosesAtTheLimitsOfTheNewType)
{
    const TFieldDefinition integer = Field(TypeInteger);
    const TFieldDefinition smallInt = Field(TypeSmallInt);
    const TFieldDefinition largeInt = Field(TypeLargeInt);
    const TFieldDefinition word = Field(TypeWord);
    const TFieldDefinition real = Field(TypeFloat);
    const TFieldDefinition decimal = Field(TypeDecimal);
    const std::int32_t day = DayNumberFromDate({2013, 5, 7});
    // 14:05:07.123 in milliseconds since midnight, which is 50707123.
    const std::int32_t ms = ((14 * 60 + 5) * 60 + 7) * 1000 + 123;
    // One stored double carries both parts; the two timestamp cases expect exactly the same day
    // and milliseconds back out of it.
    const TBytes stamp = Double(TimeStampFromStored({day, ms}));
    const auto kept = TConversionResult::Kept;
    const auto cut = TConversionResult::Cut;
    const auto lost = TConversionResult::Lost;
    // Several cases stand in pairs around a limit: 2147483647.4 rounds down to the largest 32-bit
    // integer, while 2147483647.5 rounds up to 2147483648 and is lost. 0.49999999999999994 is the
    // double just below 0.5; adding 0.5 and truncating would wrongly give 1. The bytes 0xFFFF mean
    // -1 as a small integer and 65535 as a word, so neither fits the other type.
    const TCase cases[] = {
        {"float rounds half away from zero", real, Double(-0.5), integer, kept, Int32(-1)},
        {"float just below a half", real, Double(0.49999999999999994), integer, kept, Int32(0)},
        {"largest integer", real, Double(2147483647.4), integer, kept, Int32(2147483647)},
        {"rounds beyond the range", real, Double(2147483647.5), integer, lost, {}},
        {"beyond 64 bits", real, Double(9.3e18), largeInt, lost, {}},
        {"not a number", real, Double(std::nan("")), integer, lost, {}},
        {"infinity", real, Double(std::numeric_limits<double>::infinity()), smallInt, lost, {}},
        {"decimal half up", decimal, Decimal(25000), integer, kept, Int32(3)},
        {"decimal half down", decimal, Decimal(-25000), integer, kept, Int32(-3)},
        {"decimal just below a half", decimal, Decimal(24999), integer, kept, Int32(2)},
        {"large integer to small", largeInt, Int64(40000), smallInt, lost, {}},
        {"negative to word", smallInt, Int16(0xFFFF), word, lost, {}},
        {"word to small integer", word, Int16(0xFFFF), smallInt, lost, {}},
        {"timestamp to date", Field(TypeTimestamp), stamp, Field(TypeDate), kept, Int32(day)},
        {"timestamp to time", Field(TypeTimestamp), stamp, Field(TypeTime), kept, Int32(ms)},
        {"damaged timestamp", Field(TypeTimestamp), Double(0.5), Field(TypeDate), lost, {}},
        {"time text keeps its milliseconds", Field(TypeTime), Int32(36000500), Field(TypeChar, 0, 12), kept,
         Text("10:00:00.500", 13)},
        {"time text too long is lost, not cut", Field(TypeTime), Int32(36000500), Field(TypeChar, 0, 5), lost, {}},
        {"float text reads back exactly", real, Double(0.1 + 0.2), Field(TypeChar, 0, 20), kept,
         Text("0.30000000000000004", 21)},
        {"float text with an exponent", real, Double(1e20), Field(TypeChar, 0, 5), kept, Text("1E+20", 6)},
        {"and back", Field(TypeChar, 0, 5), Text("1E+20", 6), real, kept, Double(1e20)},
        {"text cut", Field(TypeChar, 0, 20), Text("abcdefgh", 21), Field(TypeChar, 0, 5), cut, Text("abcde", 6)},
        {"wide text cut", Field(TypeChar, SubTypeWideChar, 6), Wide(u"abcdef", 13), Field(TypeChar, SubTypeWideChar, 3),
         cut, Wide(u"abc", 7)},
        {"wide character without an 8-bit form", Field(TypeChar, SubTypeWideChar, 3), Wide(u"a\u20AC", 7), Field(TypeChar, 0, 3), lost, {}},
        {"text that is no number", Field(TypeChar, 0, 5), Text("abc", 6), integer, lost, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TConvertedValue converted = ConvertFieldValue(c.From, c.Value, c.To);
        EXPECT_EQ(converted.Result, c.Result);
        // A lost value has no expected bytes, so only the result code is checked; a cut value is
        // still compared.
        if (c.Result == lost) continue;
        EXPECT_EQ(converted.Value, c.Expected);
    }
}

}  // namespace
}  // namespace cairn
