#pragma once
// A TCP-connect probe's target as the operator writes it: "tcp://HOST:PORT",
// an IPv6 address in brackets ("tcp://[fd00::1]:443"). Pure.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace harrowmark::app {

// A target text that starts with "tcp://" but is not a whole target.
class ETcpTargetError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct TTcpTarget {
    std::string Host;
    std::uint16_t Port = 0;
};

// True when Text names a TCP target (starts with "tcp://").
bool IsTcpTarget(const std::string& Text);

// The target of a "tcp://" text. Raises ETcpTargetError naming what is
// wrong: no host, no port, a port that is no number from 1 to 65535.
TTcpTarget ParseTcpTarget(const std::string& Text);

}  // namespace harrowmark::app
