#pragma once
// The growable byte buffer that header records read from and write into.

#include <cstdint>
#include <vector>

namespace harrowmark::icmp {

using TNetBytes = std::vector<std::uint8_t>;

}  // namespace harrowmark::icmp
