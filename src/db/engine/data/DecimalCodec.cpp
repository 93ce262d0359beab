/*
 * Converts between 64-bit ten-thousandths and packed decimal digits. Both directions work on an
 * unsigned 128-bit magnitude and treat the sign separately. Encoding rounds or extends to the
 * field's scale, then packs a zero-padded digit string; decoding gathers the nibbles, rescales to
 * four places and checks the range last. Bad input makes the encoder throw and the decoder return
 * false.
 */
#include "db/engine/data/DecimalCodec.h"

#include <algorithm>
#include <string>

#include "db/engine/data/LiteralText.h"

namespace cairn {

__extension__ typedef __int128 TInt128;
__extension__ typedef unsigned __int128 TUInt128;

void EncodeDecimal(std::int64_t tenThousandths, int scale, std::span<std::uint8_t, 34> out)
{
    if (scale < 0 || scale > MaxDecimalScale) throw EConvertError("Invalid decimal scale");
    const bool negative = tenThousandths < 0;
    // Widened before negating, so that INT64_MIN, which has no positive 64-bit counterpart, gives
    // 2^63.
    TUInt128 magnitude = negative ? -static_cast<TUInt128>(tenThousandths)
                                  : static_cast<TUInt128>(tenThousandths);
    if (scale < 4) {
        TUInt128 divisor = 1;
        for (int i = scale; i < 4; ++i) divisor *= 10;
        // Adding half the divisor rounds halves up: at scale 2, 12345 gives 123 and 12350 gives
        // 124.
        magnitude = (magnitude + divisor / 2) / divisor;
    }
    std::string digits = magnitude == 0 ? "0" : "";
    for (TUInt128 m = magnitude; m != 0; m /= 10) digits.insert(digits.begin(), static_cast<char>('0' + m % 10));
    if (scale > 4) digits.append(static_cast<std::size_t>(scale - 4), '0');
    if (digits.size() > static_cast<std::size_t>(DecimalPrecision)) throw EConvertError("Decimal value out of range");
    digits.insert(0, DecimalPrecision - digits.size(), '0');

    // The nibbles are OR-ed in below, so the bytes must start at zero.
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    out[0] = DecimalPrecision;
    // Tests the rounded magnitude: -49 at scale 2 rounds to 0 and gets no sign bit.
    out[1] = static_cast<std::uint8_t>(scale | (negative && magnitude != 0 ? 0x80 : 0));
    for (int i = 0; i < DecimalPrecision; ++i) {
        const auto nibble = static_cast<std::uint8_t>(digits[static_cast<std::size_t>(i)] - '0');
        out[2 + i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? nibble << 4 : nibble);
    }
}

bool DecodeDecimal(std::span<const std::uint8_t, 34> in, std::int64_t& tenThousandths)
{
    const int precision = in[0];
    const int scale = in[1] & 0x3F;
    // At most 64 digits keeps the last nibble read within byte 33.
    if (precision < 1 || precision > 64 || scale > precision) return false;
    TUInt128 value = 0;
    for (int i = 0; i < precision; ++i) {
        const int nibble = i % 2 == 0 ? in[2 + i / 2] >> 4 : in[2 + i / 2] & 0x0F;
        if (nibble > 9) return false;
        value = value * 10 + static_cast<unsigned>(nibble);
        // Leaves room for the next multiplication by ten within 128 bits.
        if (value > (static_cast<TUInt128>(1) << 120)) return false;
    }
    constexpr auto Max = static_cast<TUInt128>(INT64_MAX);
    // To ten-thousandths: scale up, or drop digits rounding half away from zero.
    for (int s = scale; s < 4; ++s) {
        if (value > Max) return false;
        value *= 10;
    }
    if (scale > 4) {
        TUInt128 divisor = 1;
        for (int s = 4; s < scale; ++s) divisor *= 10;
        value = (value + divisor / 2) / divisor;
    }
    const bool negative = (in[1] & 0x80) != 0;
    // A negative value may reach 2^63, the magnitude of INT64_MIN; the next line negates in 128
    // bits for the same reason.
    if (value > Max + (negative ? 1 : 0)) return false;
    tenThousandths = negative ? static_cast<std::int64_t>(-static_cast<TInt128>(value)) : static_cast<std::int64_t>(value);
    return true;
}

}  // namespace cairn
