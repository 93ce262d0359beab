#pragma once
// Which IP version to ping a host over. The window offers no choice and the
// terminal front-end takes -4 or -6; without a choice a host that is an IPv6
// address, or a name with IPv6 addresses only, goes over IPv6 and every other
// host over IPv4.

#include "icmp/NetSocketHandle.h"
#include "platform/net/SocketLayer.h"

#include <string>

namespace harrowmark::app {

enum class TAddressFamily { Any, IPv4, IPv6 };

// Resolves Host (through Sockets) as far as the choice needs. Raises the
// IPv4 lookup's error (socket error 11001 for an unknown name) when Host has
// no address of any family allowed.
icmp::TNetIPVersion HostIPVersion(platform::SocketLayer& Sockets, const std::string& Host, TAddressFamily Family);

}  // namespace harrowmark::app
