/*
 * Wraps Nettle's SHA-256 and Ed25519 functions in fixed-size arrays and converts such arrays to
 * and from hexadecimal text. Signing derives the public key from the private one each time, so a
 * caller keeps only the private key. HexText writes lower case, while FromHex reads either case.
 */
#include "app/update/UpdateSigning.h"

#include <nettle/eddsa.h>
#include <nettle/sha2.h>
#include <sys/random.h>

#include <stdexcept>

namespace harrowmark::app {

namespace {

int DigitValue(char C)
{
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

// The result carries no length and no terminating zero, so callers pass the view's size along with
// it.
const std::uint8_t* Bytes(std::string_view Text)
{
    return reinterpret_cast<const std::uint8_t*>(Text.data());
}

}  // namespace

TSha256 Sha256Of(std::string_view Data)
{
    sha256_ctx Context;
    sha256_init(&Context);
    sha256_update(&Context, Data.size(), Bytes(Data));
    TSha256 Digest;
    sha256_digest(&Context, Digest.size(), Digest.data());
    return Digest;
}

TPrivateKey NewPrivateKey()
{
    TPrivateKey Key;
    // A failed call (-1) and a short one both differ from the full size, so a partly filled key is
    // not returned.
    if (::getrandom(Key.data(), Key.size(), 0) != static_cast<ssize_t>(Key.size())) {
        throw std::runtime_error("the system gave no random bytes");
    }
    return Key;
}

TPublicKey PublicKeyOf(const TPrivateKey& Key)
{
    TPublicKey Public;
    ed25519_sha512_public_key(Public.data(), Key.data());
    return Public;
}

TSignature Sign(const TPrivateKey& Key, std::string_view Message)
{
    TSignature Signature;
    const TPublicKey Public = PublicKeyOf(Key);
    ed25519_sha512_sign(Public.data(), Key.data(), Message.size(), Bytes(Message), Signature.data());
    return Signature;
}

bool SignatureMatches(const TPublicKey& Key, std::string_view Message, const TSignature& Signature)
{
    return ed25519_sha512_verify(Key.data(), Message.size(), Bytes(Message), Signature.data()) == 1;
}

std::string HexText(const std::uint8_t* Data, std::size_t Size)
{
    std::string Text;
    for (std::size_t I = 0; I < Size; ++I) {
        // High half first: 0xA7 gives "a" and then "7".
        Text += "0123456789abcdef"[Data[I] >> 4];
        Text += "0123456789abcdef"[Data[I] & 15];
    }
    return Text;
}

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> FromHex(std::string_view Text)
{
    // The length must match exactly, so neither a shortened text nor one with trailing spaces is
    // accepted.
    if (Text.size() != 2 * N) return std::nullopt;
    std::array<std::uint8_t, N> Result;
    for (std::size_t I = 0; I < N; ++I) {
        const int High = DigitValue(Text[2 * I]), Low = DigitValue(Text[2 * I + 1]);
        if (High < 0 || Low < 0) return std::nullopt;
        // For "a7" this is 10 << 4 | 7, or 167.
        Result[I] = static_cast<std::uint8_t>(High << 4 | Low);
    }
    return Result;
}

// The template's body is visible only here, so each size in use needs its own line; another size
// would compile elsewhere but fail to link.
template std::optional<std::array<std::uint8_t, 32>> FromHex<32>(std::string_view);
template std::optional<std::array<std::uint8_t, 64>> FromHex<64>(std::string_view);

}  // namespace harrowmark::app
