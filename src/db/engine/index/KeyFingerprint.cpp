#include "db/engine/index/KeyFingerprint.h"

#include <cstring>
#include <functional>
#include <string_view>

namespace cairn {

void TKeyFingerprint::Add(const std::uint8_t* Key, std::size_t KeySize, std::uint32_t Record)
{
    FBytes.resize(KeySize + 4);
    std::memcpy(FBytes.data(), Key, KeySize);
    std::memcpy(FBytes.data() + KeySize, &Record, 4);
    const std::uint64_t Hash =
        std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(FBytes.data()), FBytes.size()));
    ++FCount;
    FSum += Hash;
    // A second moment, so that entries whose hashes happen to cancel in
    // the sum do not also cancel here.
    FSquareSum += Hash * Hash;
}

}  // namespace cairn
