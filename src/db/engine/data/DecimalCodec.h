#pragma once
// The 34-byte value of a DECIMAL field.
//
//   offset size content
//     0     1   precision: number of packed digits, 32
//     1     1   bit 7: sign (1 = negative); bits 0-5: scale (digits after the point)
//     2    32   packed decimal digits, two per byte, high nibble first, most
//               significant digit first; the first `precision` nibbles hold the
//               value right-aligned with leading zeros, the remaining nibbles 0
//
// Values enter as fixed-point numbers with four decimal places (an integer of
// ten-thousandths) and are stored with the field's scale, rounding half away
// from zero when the scale is below four. Zero is never stored as negative.

#include <cstdint>
#include <span>

namespace cairn {

inline constexpr int DecimalPrecision = 32;
inline constexpr int MaxDecimalScale = 32;

// Throws EConvertError when the scale is above 32 or the digits do not fit.
void EncodeDecimal(std::int64_t tenThousandths, int scale, std::span<std::uint8_t, 34> out);

// False for a damaged value (bad precision, scale or digit nibble) or one
// that does not fit four decimal places in 64 bits.
bool DecodeDecimal(std::span<const std::uint8_t, 34> in, std::int64_t& tenThousandths);

}  // namespace cairn
