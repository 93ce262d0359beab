/*
 * Settles the IP version by a fixed choice or by trial lookups, IPv4 first; the addresses found
 * are not used, only whether the lookup threw.
 */
#include "app/core/HostFamily.h"

#include "platform/net/NetExceptions.h"

namespace harrowmark::app {

icmp::TNetIPVersion HostIPVersion(platform::SocketLayer& Sockets, const std::string& Host, TAddressFamily Family)
{
    switch (Family) {
    case TAddressFamily::IPv4: return icmp::Net_IPv4;
    case TAddressFamily::IPv6: return icmp::Net_IPv6;
    case TAddressFamily::Any: break;
    }
    try {
        Sockets.ResolveHost(Host, icmp::Net_IPv4);
        return icmp::Net_IPv4;
    } catch (const platform::ENetSocketError& Error) {
        // Only an unknown IPv4 name leads to the IPv6 try; other socket errors pass on unchanged.
        if (Error.LastError() != platform::NetErrorHostNotFound) throw;
        try {
            Sockets.ResolveHost(Host, icmp::Net_IPv6);
        } catch (const platform::ENetException&) {
            throw Error;  // the host is unknown: report it as IPv4 always did
        }
        return icmp::Net_IPv6;
    }
}

}  // namespace harrowmark::app
