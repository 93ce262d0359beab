#pragma once
// Runs test code as an ordinary user: a child process that enters a network
// namespace, then gives up root, its groups and so every capability.

#include "NetNamespace.h"

#include <functional>
#include <string>

namespace harrowmark::icmp::testing {

// Lets the namespace's ICMP datagram sockets be opened by every group
// (Allowed) or by none.
void AllowDatagramPings(const TNetNamespace& Namespace, bool Allowed);

// Runs Work as user and group 65534 inside Namespace and returns the text it
// gave back, or a text beginning "failed:" when it raised or the child could
// not be set up. Needs root.
std::string AsOrdinaryUser(const TNetNamespace& Namespace, const std::function<std::string()>& Work);

}  // namespace harrowmark::icmp::testing
