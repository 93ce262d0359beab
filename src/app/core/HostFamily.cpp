/*
 * Pings need an address and its IP version together: a fixed family dictates the version looked
 * up, otherwise the lookup reports it.
 */
#include "app/core/HostFamily.h"

namespace harrowmark::app {

TPingTarget ResolvePingTarget(platform::TSocketLayer& Sockets, const std::string& Host, TAddressFamily Family)
{
    switch (Family) {
    case TAddressFamily::IPv4: return {Sockets.ResolveHost(Host, icmp::Net_IPv4), icmp::Net_IPv4};
    case TAddressFamily::IPv6: return {Sockets.ResolveHost(Host, icmp::Net_IPv6), icmp::Net_IPv6};
    // Only this case goes on to the lookup below, which picks the version itself.
    case TAddressFamily::Any: break;
    }
    platform::TResolvedHost Found = Sockets.ResolveHostAnyVersion(Host);
    return {std::move(Found.Address), Found.Version};
}

}  // namespace harrowmark::app
