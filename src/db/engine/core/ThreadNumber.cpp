/*
 * Asks the kernel for the calling thread's id, as 64 bits.
 */
#include "db/engine/core/ThreadNumber.h"

#include <unistd.h>

namespace cairn {

std::uint64_t CurrentThreadNumber()
{
    return static_cast<std::uint64_t>(gettid());
}

}  // namespace cairn
