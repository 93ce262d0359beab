/*
 * Gives the kernel's numbers for the calling process and thread.
 */
#include "platform/Process.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace harrowmark::platform {

std::uint32_t CurrentProcessId()
{
    return static_cast<std::uint32_t>(getpid());
}

std::uint32_t CurrentThreadNumber()
{
    // A direct system call, needing no gettid() in the C library.
    return static_cast<std::uint32_t>(syscall(SYS_gettid));
}

}  // namespace harrowmark::platform
