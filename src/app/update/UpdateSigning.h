#pragma once
// The cryptography of the update check, all of it nettle's: SHA-256 of a
// build and Ed25519 signatures over update descriptions. Keys, digests and
// signatures travel as lower-case hexadecimal text.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harrowmark::app {

using TSha256 = std::array<std::uint8_t, 32>;
using TPublicKey = std::array<std::uint8_t, 32>;
using TPrivateKey = std::array<std::uint8_t, 32>;
using TSignature = std::array<std::uint8_t, 64>;

TSha256 Sha256Of(std::string_view Bytes);

// A new private key from the system's random source; std::runtime_error
// when the system gives no random bytes.
TPrivateKey NewPrivateKey();
TPublicKey PublicKeyOf(const TPrivateKey& Key);
TSignature Sign(const TPrivateKey& Key, std::string_view Message);
bool SignatureMatches(const TPublicKey& Key, std::string_view Message, const TSignature& Signature);

std::string HexText(const std::uint8_t* Bytes, std::size_t Size);
template <std::size_t N>
std::string HexText(const std::array<std::uint8_t, N>& Bytes)
{
    return HexText(Bytes.data(), N);
}

// Exactly 2*N hexadecimal digits (either case), or nothing.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> FromHex(std::string_view Text);

}  // namespace harrowmark::app
