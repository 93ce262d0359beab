#pragma once
// The name of an address as the resolver's reverse lookup gives it. Blocks
// for as long as the resolver takes: call it away from any timed exchange.

#include <string>

namespace harrowmark::platform {

// The name for an IPv4 or IPv6 address text; empty when there is none or the
// text is no address.
std::string ReverseLookup(const std::string& Address);

}  // namespace harrowmark::platform
