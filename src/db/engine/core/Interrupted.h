#pragma once
// EInterrupted: a long operation stopped because its caller asked it to
// (a session's interrupt request, set by a tool on SIGINT or SIGTERM). The
// operation leaves what it works on as it was before it started.

#include <stdexcept>

namespace cairn {

class EInterrupted : public std::runtime_error {
public:
    EInterrupted() : std::runtime_error("The operation was interrupted") {}
};

}  // namespace cairn
