// Table encipherment and the DECIMAL value record.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <new>
#include <numeric>

#include "db/engine/data/DecimalCodec.h"
#include "db/engine/data/LiteralText.h"
#include "db/engine/data/TableCipher.h"

namespace cairn {
namespace {

TEST(TableCipher, UnitsRestartChainingAndLeaveTheTailPlain)
{
    const TTableCipher cipher("secret");
    // Blocks are 8 bytes, so 21 bytes make two whole blocks and a tail of 5: bytes 0 to 15 must
    // change, bytes 16 to 20 must come out as they went in.
    std::vector<std::uint8_t> plain(21);
    std::iota(plain.begin(), plain.end(), std::uint8_t{1});
    std::vector<std::uint8_t> first = plain, second = plain;
    cipher.Encipher(first);
    cipher.Encipher(second);
    EXPECT_EQ(first, second);  // no chaining state carried between units
    EXPECT_NE(std::vector(first.begin(), first.begin() + 16), std::vector(plain.begin(), plain.begin() + 16));
    EXPECT_EQ(std::vector(first.begin() + 16, first.end()), std::vector(plain.begin() + 16, plain.end()));
    // Chaining inside a unit: equal plain blocks encipher differently.
    std::vector<std::uint8_t> twins(16, 0x5A);
    cipher.Encipher(twins);
    EXPECT_NE(std::vector(twins.begin(), twins.begin() + 8), std::vector(twins.begin() + 8, twins.end()));
    cipher.Decipher(first);
    EXPECT_EQ(first, plain);
    // Three bytes do not fill a single block, so the whole unit is tail and passes through as it
    // is.
    std::vector<std::uint8_t> tiny{1, 2, 3};
    cipher.Encipher(tiny);
    EXPECT_EQ(tiny, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(TableCipher, DestructionLeavesNoKeyMaterialBehind)
{
    // Placement new puts the cipher into an array the test owns, so its bytes can still be looked
    // at once the destructor has run.
    alignas(TTableCipher) std::array<std::uint8_t, sizeof(TTableCipher)> storage{};
    auto* cipher = new (storage.data()) TTableCipher("secret");
    // The array starts out zeroed. Unless the constructor is seen to leave something in it, the
    // count after destruction would prove nothing.
    ASSERT_NE(std::count(storage.begin(), storage.end(), 0), static_cast<std::ptrdiff_t>(storage.size()));
    cipher->~TTableCipher();
    EXPECT_EQ(std::count(storage.begin(), storage.end(), 0), static_cast<std::ptrdiff_t>(storage.size()));
}

TEST(TableCipher, DigestIsThePasswordDigestEnciphered)
{
    const TTableCipher cipher("secret");
    const TMd5Digest digest = cipher.PasswordDigest();
    TMd5Digest expected = Md5(std::string_view("secret"));
    EXPECT_NE(digest, expected);
    // The 16 digest bytes are two whole blocks, so none of the MD5 is left plain as a tail would
    // be.
    cipher.Encipher(expected);
    EXPECT_EQ(digest, expected);
    EXPECT_TRUE(cipher.MatchesDigest(digest));
    // The password counts case by case: a capital S gives another key and another digest.
    EXPECT_FALSE(TTableCipher("Secret").MatchesDigest(digest));
}

// Bytes computed once with another Blowfish implementation: the key is the
// password's MD5 digest, CBC from a zero vector, the tail left plain. Round
// trips alone would accept any key derivation, vector or block order.
TEST(TableCipher, KnownAnswers)
{
    const TTableCipher cipher("secret");
    EXPECT_EQ(cipher.PasswordDigest(), (TMd5Digest{0x10, 0x88, 0x7F, 0x89, 0x09, 0x4E, 0x9B, 0x7E, 0x8A, 0x84, 0xDF,
                                                   0xAD, 0x7C, 0x96, 0xFF, 0x6C}));
    std::vector<std::uint8_t> unit(21);
    std::iota(unit.begin(), unit.end(), std::uint8_t{1});
    cipher.Encipher(unit);
    EXPECT_EQ(unit, (std::vector<std::uint8_t>{0x30, 0xD2, 0x91, 0xFC, 0xFE, 0x08, 0xD9, 0x8C, 0xB6, 0x48, 0x7E,
                                               0x80, 0x7A, 0x4D, 0x02, 0x2C, 0x11, 0x12, 0x13, 0x14, 0x15}));
}

TEST(DecimalCodec, PacksDigitsWithSignAndScale)
{
    // Byte 0 is the precision, byte 1 the sign in its high bit with the scale below it, then 32
    // digits, two to a byte, up to byte 17.
    std::array<std::uint8_t, 34> bytes{};
    // Values count ten-thousandths. At scale 2 the digits 1235 are kept, right-aligned in bytes 16
    // and 17, and read back as -123500.
    EncodeDecimal(-123456, 2, bytes);  // -12.3456 kept as -12.35
    EXPECT_EQ(bytes[0], 32);
    EXPECT_EQ(bytes[1], 0x82);
    EXPECT_EQ(bytes[16], 0x12);
    EXPECT_EQ(bytes[17], 0x35);
    EXPECT_EQ(bytes[15], 0);
    std::int64_t back = 0;
    ASSERT_TRUE(DecodeDecimal(bytes, back));
    EXPECT_EQ(back, -123500);

    // Scale 4 is the precision of the value itself, so nothing is rounded, even at the ends of the
    // range.
    for (const std::int64_t value : {std::int64_t{0}, std::int64_t{1}, INT64_MAX, INT64_MIN + 1}) {
        EncodeDecimal(value, 4, bytes);
        ASSERT_TRUE(DecodeDecimal(bytes, back)) << value;
        EXPECT_EQ(back, value);
    }
    EncodeDecimal(-1, 0, bytes);  // rounds to zero, never negative zero
    EXPECT_EQ(bytes[1], 0);
    // 0.0005 at scale 20 is a 5 followed by 16 zeros, which decoding has to drop again.
    EncodeDecimal(5, 20, bytes);
    ASSERT_TRUE(DecodeDecimal(bytes, back));
    EXPECT_EQ(back, 5);
    // INT64_MAX has 15 digits before the point; with 32 after it that makes 47, more than the 32
    // there is room for. A scale of 33 is too large for even the smallest value.
    EXPECT_THROW(EncodeDecimal(INT64_MAX, 32, bytes), EConvertError);
    EXPECT_THROW(EncodeDecimal(1, 33, bytes), EConvertError);

    bytes[10] = 0xAF;  // not a digit
    EXPECT_FALSE(DecodeDecimal(bytes, back));
    bytes.fill(0);
    EXPECT_FALSE(DecodeDecimal(bytes, back));  // precision 0
}

}  // namespace
}  // namespace cairn
