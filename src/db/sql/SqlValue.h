#pragma once
// One value as queries compute with it: null, a Boolean, a whole or a real
// number, a text (8-bit), a date (day number, 0001-01-01 is day 1), a time
// (milliseconds since midnight) or a timestamp (day number * 86400000 +
// milliseconds, as records store it). DECIMAL and MONEY values compute as
// real numbers.
//
// Ordering: null before everything; numbers by value across both number
// kinds; a date against a timestamp as the timestamp of its midnight; texts
// by their bytes. Values of kinds that do not compare (a number against a
// text) have no order: CompareValues tells so and the caller raises.

#include <cstdint>
#include <optional>
#include <string>

namespace cairn {

enum class TValueKind : std::uint8_t { Null,
                                       Boolean,
                                       Integer,
                                       Float,
                                       Text,
                                       Date,
                                       Time,
                                       TimeStamp };

struct TSqlValue {
    TValueKind Kind = TValueKind::Null;
    std::int64_t Int = 0;  // Boolean (0/1), Integer, Date, Time
    double Real = 0;       // Float, TimeStamp
    std::string Text;

    static TSqlValue Null() { return {}; }
    static TSqlValue Boolean(bool Value) { return {TValueKind::Boolean, Value ? 1 : 0, 0, {}}; }
    static TSqlValue Integer(std::int64_t Value) { return {TValueKind::Integer, Value, 0, {}}; }
    static TSqlValue Float(double Value) { return {TValueKind::Float, 0, Value, {}}; }
    static TSqlValue OfText(std::string Value) { return {TValueKind::Text, 0, 0, std::move(Value)}; }
    static TSqlValue Date(std::int32_t DayNumber) { return {TValueKind::Date, DayNumber, 0, {}}; }
    static TSqlValue Time(std::int32_t Ms) { return {TValueKind::Time, Ms, 0, {}}; }
    static TSqlValue TimeStamp(double Stamp) { return {TValueKind::TimeStamp, 0, Stamp, {}}; }

    bool IsNull() const { return Kind == TValueKind::Null; }
    bool IsNumber() const { return Kind == TValueKind::Integer || Kind == TValueKind::Float; }
    double AsReal() const { return Kind == TValueKind::Float || Kind == TValueKind::TimeStamp ? Real : static_cast<double>(Int); }
};

bool IsNumberKind(TValueKind Kind);
bool IsTemporalKind(TValueKind Kind);
// Whether values of the two kinds can be compared (null compares with all).
bool KindsCompare(TValueKind A, TValueKind B);
// Below, equal or above zero; empty when the kinds do not compare.
std::optional<int> CompareValues(const TSqlValue& A, const TSqlValue& B);
// CompareValues made total: values whose kinds do not compare (which the
// compiled expressions never put side by side) order by kind.
int CompareOrdered(const TSqlValue& A, const TSqlValue& B);
// The value as the result of a query shows it: dates, times and numbers in
// the fixed literal forms (24-hour clock), Booleans as True/False, null as
// the empty text.
std::string ValueText(const TSqlValue& Value);
// "INTEGER", "TEXT", ... for messages.
const char* KindName(TValueKind Kind);
// A text read as a value of Kind (Date, Time, TimeStamp, number or
// Boolean) in the fixed literal forms; EConvertError when it is none.
TSqlValue TextAsKind(const std::string& Text, TValueKind Kind);
// Appends bytes that are equal exactly when the values are equal (numbers
// of both kinds by value), for grouping and DISTINCT.
void AppendValueKey(const TSqlValue& Value, std::string& Key);

}  // namespace cairn
