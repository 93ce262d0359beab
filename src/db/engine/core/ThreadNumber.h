#pragma once
// The operating system's number for the calling thread, which temporary names
// are made from.

#include <cstdint>

namespace cairn {

std::uint64_t CurrentThreadNumber();

}  // namespace cairn
