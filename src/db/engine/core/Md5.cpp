/*
 * Wraps nettle's MD5 context; the one-shot forms run the same initialise, update and digest
 * sequence on a local object.
 */
#include "db/engine/core/Md5.h"

namespace cairn {

TMd5::TMd5() : FContext{}
{
    md5_init(&FContext);
}

void TMd5::Update(std::span<const std::uint8_t> Bytes)
{
    md5_update(&FContext, Bytes.size(), Bytes.data());
}

TMd5Digest TMd5::Final()
{
    TMd5Digest digest{};
    md5_digest(&FContext, digest.size(), digest.data());  // also re-initialises
    return digest;
}

TMd5Digest Md5(std::span<const std::uint8_t> Bytes)
{
    TMd5 md5;
    md5.Update(Bytes);
    return md5.Final();
}

TMd5Digest Md5(std::string_view Text)
{
    // The length comes from the view, so zero bytes inside Text are hashed too.
    return Md5(std::span(reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()));
}

}  // namespace cairn
