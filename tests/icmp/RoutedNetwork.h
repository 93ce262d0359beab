#pragma once
// A small routed network of namespaces for echo tests against a router.

#include "NetNamespace.h"
#include "icmp/NetIcmpClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace harrowmark::icmp::testing {

// Three namespaces in a row: the client 10.200.1.2, a router 10.200.1.1 /
// 10.200.2.1 with no way to 10.200.3.0/24, and a host 10.200.2.2 that
// ignores echo requests.
class RoutedNetwork : public ::testing::Test {
protected:
    std::unique_ptr<TNetNamespace> Client, Router, Quiet;

    void SetUp() override
    {
        if (const std::string why = NamespacesUnavailable(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        Client = std::make_unique<TNetNamespace>("client");
        Router = std::make_unique<TNetNamespace>("router");
        Quiet = std::make_unique<TNetNamespace>("quiet");
        Link(*Client, "10.200.1.2/24", *Router, "10.200.1.1/24");
        Link(*Router, "10.200.2.1/24", *Quiet, "10.200.2.2/24");
        Client->Ip("route add default via 10.200.1.1");
        Quiet->Ip("route add default via 10.200.2.1");
        Router->Exec("sh -c 'echo 1 > /proc/sys/net/ipv4/ip_forward'");
        Router->Ip("route add unreachable 10.200.3.0/24");
        // Tests send several errors' worth in a row: no per-host rate limit.
        Router->Exec("sh -c 'echo 0 > /proc/sys/net/ipv4/icmp_ratelimit'");
        Quiet->Exec("sh -c 'echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all'");
    }

    static void Link(const TNetNamespace& A, const std::string& AddressA, const TNetNamespace& B,
                     const std::string& AddressB)
    {
        LinkNamespaces(A, AddressA, B, AddressB);
    }

    TReplyStatus PingFromClient(const std::string& Host, std::int32_t Ttl, std::int32_t Timeout = 2000)
    {
        TInsideNamespace inside(*Client);
        return Ping(Host, Ttl, Timeout);
    }

    // One exchange from the namespace the calling thread is in.
    static TReplyStatus Ping(const std::string& Host, std::int32_t Ttl, std::int32_t Timeout)
    {
        TNetIcmpClient client;
        client.SetHost(Host);
        client.SetPacketSize(32);
        client.SetReceiveTimeout(Timeout);
        client.SetTTL(Ttl);
        client.Ping();
        return client.ReplyStatus();
    }
};

}  // namespace harrowmark::icmp::testing
