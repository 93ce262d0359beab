#pragma once
// Which IP version to ping a host over, and at which address. The window
// offers no choice and the terminal front-end takes -4 or -6; without a
// choice a host that is an IPv6 address, or a name with IPv6 addresses only,
// goes over IPv6 and every other host over IPv4.

#include "icmp/Icmp.h"
#include "platform/net/Net.h"

#include <string>

namespace harrowmark::app {

enum class TAddressFamily { Any,
                            IPv4,
                            IPv6 };

struct TPingTarget {
    std::string Address;
    icmp::TNetIPVersion Version = icmp::Net_IPv4;
};

// Resolves Host (through Sockets) with one lookup, so the version and the
// address come from the same answer. Raises the lookup's error (socket error
// 11001 for an unknown name) when Host has no address of a version allowed.
TPingTarget ResolvePingTarget(platform::TSocketLayer& Sockets, const std::string& Host, TAddressFamily Family);

}  // namespace harrowmark::app
