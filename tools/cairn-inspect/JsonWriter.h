#pragma once
// A small streaming JSON writer with two-space indentation. Text given as
// 8-bit engine text (ISO-8859-1) is converted to UTF-8 and escaped.
// Callers nest Begin/End calls correctly; inside an object every value is
// preceded by Key.

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace cairn::inspect {

class TJsonWriter {
public:
    explicit TJsonWriter(std::ostream& out) : FOut(out) {}

    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }
    void Key(std::string_view latin1);

    void String(std::string_view latin1);
    void StringUtf8(std::string_view utf8);
    void Integer(std::int64_t value);
    // Non-finite values are written as null.
    void Real(double value);
    // A number already in JSON form (e.g. an exact decimal).
    void RawNumber(std::string_view text);
    void Boolean(bool value);
    void Null();
    // Bytes as lower-case hexadecimal text.
    void Hex(const std::uint8_t* bytes, std::size_t size);

private:
    void Open(char bracket);
    void Close(char bracket);
    void BeforeValue();
    void NewLine();
    void Quoted(std::string_view utf8);

    std::ostream& FOut;
    std::vector<bool> FFirst;  // per open level: nothing written yet
    bool FAfterKey = false;
};

// A key and its value in one call, for the field-by-field sections.
inline void IntegerField(TJsonWriter& json, const char* key, std::int64_t value)
{
    json.Key(key);
    json.Integer(value);
}

inline void StringField(TJsonWriter& json, const char* key, const std::string& value)
{
    json.Key(key);
    json.String(value);
}

inline void BooleanField(TJsonWriter& json, const char* key, bool value)
{
    json.Key(key);
    json.Boolean(value);
}

template <std::size_t N>
void HexField(TJsonWriter& json, const char* key, const std::array<std::uint8_t, N>& bytes)
{
    json.Key(key);
    json.Hex(bytes.data(), bytes.size());
}

}  // namespace cairn::inspect
