#pragma once
// Identity of the running process and thread, as the operating system numbers
// them: the echo identifier comes from the process, temporary table names from
// the thread.

#include <cstdint>

namespace harrowmark::platform {

std::uint32_t CurrentProcessId();
std::uint32_t CurrentThreadNumber();

}  // namespace harrowmark::platform
