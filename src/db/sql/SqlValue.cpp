/*
 * Compares, prints, parses and keys the values that queries compute with. KindsCompare decides
 * which kinds may meet, CompareValues orders such pairs, and CompareOrdered adds an order for the
 * rest. AppendValueKey follows the same idea of equality across kinds, so that grouping agrees
 * with comparison: a change to how two kinds compare has to be made in both places.
 */
#include "db/sql/SqlValue.h"

#include "db/engine/cairneng.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace cairn {

namespace {

int Sign(double A, double B) { return A < B ? -1 : (A > B ? 1 : 0); }
// A separate overload for whole numbers, because large 64-bit values would lose digits as doubles.
int Sign(std::int64_t A, std::int64_t B) { return A < B ? -1 : (A > B ? 1 : 0); }

// Puts a date on the timestamp scale as its midnight, so day 2 becomes 172800000. It expects only
// dates and timestamps.
double StampOf(const TSqlValue& Value)
{
    return Value.Kind == TValueKind::Date ? static_cast<double>(Value.Int) * MsPerDay : Value.Real;
}

}  // namespace

bool IsNumberKind(TValueKind Kind) { return Kind == TValueKind::Integer || Kind == TValueKind::Float; }

bool IsTemporalKind(TValueKind Kind)
{
    return Kind == TValueKind::Date || Kind == TValueKind::Time || Kind == TValueKind::TimeStamp;
}

bool KindsCompare(TValueKind A, TValueKind B)
{
    if (A == TValueKind::Null || B == TValueKind::Null || A == B) return true;
    if (IsNumberKind(A) && IsNumberKind(B)) return true;
    // A time is left out: it has no day, so it compares only with another time or null.
    const auto dateLike = [](TValueKind K) { return K == TValueKind::Date || K == TValueKind::TimeStamp; };
    return dateLike(A) && dateLike(B);
}

std::optional<int> CompareValues(const TSqlValue& A, const TSqlValue& B)
{
    // Non-null counts as 1 and null as 0: two nulls are equal and a null comes before any value.
    // The casts select the whole-number overload of Sign.
    if (A.IsNull() || B.IsNull()) return Sign(static_cast<std::int64_t>(!A.IsNull()), static_cast<std::int64_t>(!B.IsNull()));
    if (!KindsCompare(A.Kind, B.Kind)) return std::nullopt;
    switch (A.Kind) {
    case TValueKind::Integer:
        if (B.Kind == TValueKind::Integer) return Sign(A.Int, B.Int);
        // With one real side, the whole number is compared as a double.
        return Sign(static_cast<double>(A.Int), B.Real);
    case TValueKind::Float: return Sign(A.Real, B.AsReal());
    case TValueKind::Text: {
        const int c = A.Text.compare(B.Text);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case TValueKind::Date:
    case TValueKind::TimeStamp:
        if (A.Kind == TValueKind::Date && B.Kind == TValueKind::Date) return Sign(A.Int, B.Int);
        return Sign(StampOf(A), StampOf(B));
    // Booleans and times remain, both held in Int, so False comes before True.
    default: return Sign(A.Int, B.Int);
    }
}

int CompareOrdered(const TSqlValue& A, const TSqlValue& B)
{
    if (const auto c = CompareValues(A, B)) return *c;
    // Reached only when the kinds differ, so the two are never reported equal. Integer 5 comes
    // before the text '5' because its kind is declared earlier.
    return A.Kind < B.Kind ? -1 : 1;
}

// A date, time or timestamp whose stored number does not convert gives an empty text, the same as
// null.
std::string ValueText(const TSqlValue& Value)
{
    switch (Value.Kind) {
    case TValueKind::Null: return {};
    case TValueKind::Boolean: return BooleanToText(Value.Int != 0);
    case TValueKind::Integer: return std::to_string(Value.Int);
    case TValueKind::Float: return FloatToText(Value.Real);
    case TValueKind::Text: return Value.Text;
    case TValueKind::Date: {
        const auto date = DateFromDayNumber(static_cast<std::int32_t>(Value.Int));
        return date ? DateToText(*date) : std::string();
    }
    case TValueKind::Time: {
        const auto time = TimeFromMs(static_cast<std::int32_t>(Value.Int));
        return time ? TimeToText(*time, true) : std::string();
    }
    case TValueKind::TimeStamp: {
        const auto stored = StoredFromTimeStamp(Value.Real);
        if (!stored) return {};
        const auto date = DateFromDayNumber(stored->DayNumber);
        const auto time = TimeFromMs(stored->Ms);
        return date && time ? DateToText(*date) + " " + TimeToText(*time, true) : std::string();
    }
    }
    return {};
}

const char* KindName(TValueKind Kind)
{
    switch (Kind) {
    case TValueKind::Null: return "NULL";
    case TValueKind::Boolean: return "BOOLEAN";
    case TValueKind::Integer: return "INTEGER";
    case TValueKind::Float: return "FLOAT";
    case TValueKind::Text: return "VARCHAR";
    case TValueKind::Date: return "DATE";
    case TValueKind::Time: return "TIME";
    case TValueKind::TimeStamp: return "TIMESTAMP";
    }
    return "UNKNOWN";
}

// The text is passed on as it stands, so a caller that allows blanks around it trims first, as
// CAST does. Kinds without a parser, Text and Null, return the text itself.
TSqlValue TextAsKind(const std::string& Text, TValueKind Kind)
{
    switch (Kind) {
    case TValueKind::Date: return TSqlValue::Date(DayNumberFromDate(TextToDate(Text)));
    case TValueKind::Time: return TSqlValue::Time(MsFromTime(TextToTime(Text)));
    case TValueKind::TimeStamp: return TSqlValue::TimeStamp(TimeStampFromDateTime(TextToDateTime(Text)));
    case TValueKind::Boolean: return TSqlValue::Boolean(TextToBoolean(Text));
    case TValueKind::Integer: return TSqlValue::Integer(TextToInteger(Text));
    case TValueKind::Float: return TSqlValue::Float(TextToFloat(Text));
    default: return TSqlValue::OfText(Text);
    }
}

void AppendValueKey(const TSqlValue& Value, std::string& Key)
{
    // One tag byte and eight bytes of value. The fixed size lets the keys of several values follow
    // one another in one string without separators.
    char bytes[9];
    const auto put = [&](char Tag, std::uint64_t Bits) {
        bytes[0] = Tag;
        std::memcpy(bytes + 1, &Bits, 8);
        Key.append(bytes, 9);
    };
    switch (Value.Kind) {
    case TValueKind::Null: Key.push_back('N'); break;
    case TValueKind::Text:
        // The length comes before the bytes, so that 'ab' with 'c' and 'a' with 'bc' give
        // different keys when joined.
        put('S', Value.Text.size());
        Key += Value.Text;
        break;
    case TValueKind::Integer:
        // A whole number keeps its exact form; a real number equal to one shares it.
        put('I', static_cast<std::uint64_t>(Value.Int));
        break;
    case TValueKind::Float: {
        const double r = Value.Real;
        // A real number without a fraction takes the key of the whole number: 3.0 and 3 share one
        // group, while 2.5 gets an F key. The limit of 9.0e18 lies below the largest 64-bit
        // integer, so the cast stays in range.
        if (std::trunc(r) == r && std::fabs(r) < 9.0e18) put('I', static_cast<std::uint64_t>(static_cast<std::int64_t>(r)));
        else put('F', std::bit_cast<std::uint64_t>(r == 0 ? 0.0 : r));
        break;
    }
    case TValueKind::TimeStamp: put('T', std::bit_cast<std::uint64_t>(Value.Real)); break;
    // A date uses the tag and scale of timestamps, so it has the same key as the timestamp of its
    // midnight.
    case TValueKind::Date: put('T', std::bit_cast<std::uint64_t>(static_cast<double>(Value.Int) * MsPerDay)); break;
    // Booleans and times get a tag from their kind, 'b' and 'g', so True and a time of 1 ms stay
    // apart.
    default: put(static_cast<char>('a' + static_cast<int>(Value.Kind)), static_cast<std::uint64_t>(Value.Int)); break;
    }
}

}  // namespace cairn
