#include "db/engine/data/TableCipher.h"

#include <nettle/cbc.h>
#include <nettle/memops.h>

#include <array>
#include <cstring>

namespace cairn {

namespace {

// nettle's cipher function type takes a non-const context pointer.
void BlowfishEncrypt(const void* context, std::size_t length, std::uint8_t* dst, const std::uint8_t* src)
{
    blowfish_encrypt(static_cast<const blowfish_ctx*>(context), length, dst, src);
}

void BlowfishDecrypt(const void* context, std::size_t length, std::uint8_t* dst, const std::uint8_t* src)
{
    blowfish_decrypt(static_cast<const blowfish_ctx*>(context), length, dst, src);
}

std::size_t WholeBlocks(std::size_t size)
{
    return size - size % BLOWFISH_BLOCK_SIZE;
}

}  // namespace

TTableCipher::TTableCipher(std::string_view password) : FKey(Md5(password))
{
    // A weak key (repeated S-box entries) is reported but still scheduled;
    // it enciphers correctly, so the result is of no concern here.
    static_cast<void>(blowfish_set_key(&FContext, FKey.size(), FKey.data()));
}

TTableCipher::~TTableCipher()
{
    // Plain stores into an object about to die are dead to the optimiser and
    // vanish; this wipe is kept.
    explicit_bzero(&FContext, sizeof FContext);
    explicit_bzero(FKey.data(), FKey.size());
}

void TTableCipher::Encipher(std::span<std::uint8_t> unit) const
{
    std::array<std::uint8_t, BLOWFISH_BLOCK_SIZE> iv{};
    const std::size_t length = WholeBlocks(unit.size());
    if (length > 0) cbc_encrypt(&FContext, BlowfishEncrypt, BLOWFISH_BLOCK_SIZE, iv.data(), length, unit.data(), unit.data());
}

void TTableCipher::Decipher(std::span<std::uint8_t> unit) const
{
    std::array<std::uint8_t, BLOWFISH_BLOCK_SIZE> iv{};
    const std::size_t length = WholeBlocks(unit.size());
    if (length > 0) cbc_decrypt(&FContext, BlowfishDecrypt, BLOWFISH_BLOCK_SIZE, iv.data(), length, unit.data(), unit.data());
}

TMd5Digest TTableCipher::PasswordDigest() const
{
    TMd5Digest digest = FKey;
    Encipher(digest);
    return digest;
}

bool TTableCipher::MatchesDigest(const TMd5Digest& digest) const
{
    TMd5Digest plain = digest;
    Decipher(plain);
    return memeql_sec(plain.data(), FKey.data(), plain.size()) != 0;
}

}  // namespace cairn
