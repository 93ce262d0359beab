#pragma once
// Namespaces in a row for path tests: a client, three routers and a host,
// dual stack, each router decrementing the time to live:
//   client 10.201.1.2 - r1 .1.1|.2.1 - r2 .2.2|.3.1 - r3 .3.2|.4.1 - host 10.201.4.2
// (IPv6 the same in fd20:<n>::/64). A fourth router r4 joins r1
// (10.201.5.1|.5.2) to a second link of the host (10.201.6.1|.6.2), so a
// test can swap r1's route to the host's network from r2 to r4. Routers
// answer without rate limits unless a test sets one.

#include "NetNamespace.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace harrowmark::icmp::testing {

class PathNetwork : public ::testing::Test {
protected:
    std::unique_ptr<TNetNamespace> Client, R1, R2, R3, R4, Host;
    static constexpr const char* HostAddress = "10.201.4.2";
    static constexpr const char* HostAddress6 = "fd20:4::2";

    void SetUp() override
    {
        if (const std::string why = NamespacesUnavailable(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        Client = std::make_unique<TNetNamespace>("pc");
        R1 = std::make_unique<TNetNamespace>("r1");
        R2 = std::make_unique<TNetNamespace>("r2");
        R3 = std::make_unique<TNetNamespace>("r3");
        R4 = std::make_unique<TNetNamespace>("r4");
        Host = std::make_unique<TNetNamespace>("ph");
        // No duplicate address detection, link-local addresses included:
        // while they are tentative, neighbour discovery loses the first probes.
        for (const TNetNamespace* net : {Client.get(), R1.get(), R2.get(), R3.get(), R4.get(), Host.get()}) {
            net->Exec("sh -c 'echo 0 > /proc/sys/net/ipv6/conf/default/accept_dad'");
        }
        Link(1, *R1, *Client);
        Link(2, *R1, *R2);
        Link(3, *R2, *R3);
        Link(4, *R3, *Host);
        Link(5, *R1, *R4);
        Link(6, *R4, *Host);
        Route(*Client, "default", 1, 1);
        Route(*R1, "10.201.3.0/24", 2, 2);
        Route(*R1, "10.201.4.0/24", 2, 2);
        Route(*R1, "10.201.6.0/24", 5, 2);
        Route(*R2, "default", 2, 1);
        Route(*R2, "10.201.4.0/24", 3, 2);
        Route(*R3, "default", 3, 1);
        Route(*R4, "default", 5, 1);
        Route(*R4, "10.201.4.0/24", 6, 2);
        Route(*Host, "default", 4, 1);
        for (const TNetNamespace* router : {R1.get(), R2.get(), R3.get(), R4.get()}) {
            router->Exec("sh -c 'echo 1 > /proc/sys/net/ipv4/ip_forward; "
                         "echo 1 > /proc/sys/net/ipv6/conf/all/forwarding; "
                         "echo 0 > /proc/sys/net/ipv4/icmp_ratelimit; "
                         "echo 0 > /proc/sys/net/ipv6/icmp/ratelimit'");
        }
        // The host takes datagrams for its first link's address on its second.
        Host->Exec("sh -c 'echo 0 > /proc/sys/net/ipv4/conf/all/rp_filter; "
                   "echo 0 > /proc/sys/net/ipv4/conf/default/rp_filter'");
    }

    // r1 sends the host's network over r4 from now on.
    void SwapRoute() const
    {
        R1->Ip("route replace 10.201.4.0/24 via 10.201.5.2");
        R1->Ip("-6 route replace fd20:4::/64 via fd20:5::2");
    }

    // Link N: A has 10.201.N.1 (fd20:N::1) on "lNa", B .2 on "lNb".
    static void Link(int N, const TNetNamespace& A, const TNetNamespace& B)
    {
        const std::string n = std::to_string(N);
        const std::string a = "l" + n + "a", b = "l" + n + "b";
        A.Ip("link add " + a + " type veth peer name " + b + " netns " + B.Name());
        A.Ip("addr add 10.201." + n + ".1/24 dev " + a);
        A.Ip("-6 addr add fd20:" + n + "::1/64 dev " + a + " nodad");
        A.Ip("link set " + a + " up");
        B.Ip("addr add 10.201." + n + ".2/24 dev " + b);
        B.Ip("-6 addr add fd20:" + n + "::2/64 dev " + b + " nodad");
        B.Ip("link set " + b + " up");
    }

    // Destination (a v4 prefix or "default") via the end Side (1 or 2) of link N.
    static void Route(const TNetNamespace& Net, const std::string& Destination, int N, int Side)
    {
        const std::string n = std::to_string(N), side = std::to_string(Side);
        Net.Ip("route add " + Destination + " via 10.201." + n + "." + side);
        std::string destination6 = Destination;
        if (Destination != "default") {
            destination6 = "fd20:" + Destination.substr(7, Destination.find(".0/") - 7) + "::/64";
        }
        Net.Ip("-6 route add " + destination6 + " via fd20:" + n + "::" + side);
    }
};

}  // namespace harrowmark::icmp::testing
