// The echo client run by an ordinary user, over the ICMP datagram sockets the
// system grants to the groups in net.ipv4.ping_group_range: every outcome
// must reach the monitor exactly as it does over a raw socket.

#include "OrdinaryUser.h"
#include "RoutedNetwork.h"
#include "icmp/NetIcmpClient.h"

#include <gtest/gtest.h>

#include <sstream>
#include <tuple>
#include <unistd.h>

namespace harrowmark::icmp {
namespace {

using namespace testing;
using enum TReplyStatusTypes;

// Every field the monitor shows, counts or logs, the round-trip time aside.
std::string Described(const TReplyStatus& S)
{
    std::ostringstream out;
    // The numeric outcome comes first because the loopback test reads it back from the start of
    // the text. The conversions to int make byte-wide fields print as numbers; streamed as they
    // are, they would come out as characters.
    out << static_cast<int>(S.ReplyStatusType) << " type " << int{S.MsgType} << " code " << int{S.MsgCode}
        << " '" << S.Msg << "' from " << S.FromIpAddress << " to " << S.ToIpAddress << " bytes "
        << S.BytesReceived << " seq " << S.SequenceId << " ttl " << int{S.TimeToLive};
    return out.str();
}

// GTEST_SKIP returns from the function it stands in, so this has to be expanded in the test body
// itself; in a helper it would leave only the helper.
#define SKIP_UNLESS_ROOT() \
    if (geteuid() != 0)    \
    GTEST_SKIP() << "needs root to build namespaces and to run a child as an ordinary user"

TEST_F(RoutedNetwork, AnOrdinaryUserSeesEveryOutcomeAsOverARawSocket)
{
    SKIP_UNLESS_ROOT();
    AllowDatagramPings(*Client, true);
    const struct {
        const char* Name;
        const char* Host;
        std::int32_t Ttl;
        std::int32_t Timeout;
        TReplyStatusTypes Expected;
    } cases[] = {
        {"echo from the router", "10.200.1.1", 64, 2000, rsEcho},
        {"a destination the router cannot reach", "10.200.3.5", 64, 2000, rsErrorUnreachable},
        {"a time to live that runs out at the router", "10.200.2.2", 1, 2000, rsErrorTTLExceeded},
        {"a host that never answers", "10.200.2.2", 64, 300, rsTimeOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TReplyStatus raw = PingFromClient(c.Host, c.Ttl, c.Timeout);
        // Stops the test if the reference run is wrong: two runs that both timed out would
        // otherwise compare equal and pass.
        ASSERT_EQ(raw.ReplyStatusType, c.Expected);
        // Calls Ping, not PingFromClient, since AsOrdinaryUser is already given the namespace.
        // Described runs in the child because the result comes back as text.
        const std::string user =
            AsOrdinaryUser(*Client, [&c] { return Described(Ping(c.Host, c.Ttl, c.Timeout)); });
        // The text includes the sequence number, so equality relies on both runs using a fresh
        // client that starts numbering at the same value.
        EXPECT_EQ(user, Described(raw));
    }
}

TEST(UnprivilegedNetwork, LoopbackEchoesOverBothFamiliesAsOverARawSocket)
{
    SKIP_UNLESS_ROOT();
    // There is no fixture here to make this check, and it has to precede the first TNetNamespace.
    if (const std::string why = NamespacesUnavailable(); !why.empty()) GTEST_SKIP() << why;
    TNetNamespace net("dgram-echo");
    AllowDatagramPings(net, true);
    // The shell reports grep's exit status, so 0 means the namespace's loopback has ::1. Without
    // it only the IPv6 round is left out.
    const bool withIPv6 = std::system(("ip -n " + net.Name() + " -6 addr show dev lo | grep -q '::1'").c_str()) == 0;
    for (const TNetIPVersion version : {Net_IPv4, Net_IPv6}) {
        if (version == Net_IPv6 && !withIPv6) continue;
        SCOPED_TRACE(version == Net_IPv4 ? "IPv4" : "IPv6");
        const auto exchanges = [version] {
            TNetIcmpClient client;
            client.SetIPVersion(version);
            client.SetHost(version == Net_IPv4 ? "127.0.0.1" : "::1");
            client.SetPacketSize(32);
            client.SetReceiveTimeout(2000);
            client.Ping();
            // Turned into text before the second Ping, after which ReplyStatus describes the later
            // exchange.
            std::string seen = Described(client.ReplyStatus());
            client.Ping();  // a second socket, and the next number
            return seen + " | " + Described(client.ReplyStatus());
        };
        std::string raw;
        {
            // The guard lasts only for this block, so the child below is started from outside the
            // namespace.
            TInsideNamespace inside(net);
            raw = exchanges();
        }
        EXPECT_EQ(raw.substr(0, 1), "0") << raw;  // an echo
        EXPECT_EQ(AsOrdinaryUser(net, exchanges), raw);
    }
}

// A client fd00:1::2, a router fd00:1::1 / fd00:2::1 with no way to
// fd00:3::/64, and a host fd00:2::2 beyond it.
TEST(UnprivilegedNetwork, IPv6RouterErrorsReachAnOrdinaryUserAsOverARawSocket)
{
    SKIP_UNLESS_ROOT();
    if (const std::string why = NamespacesUnavailable(); !why.empty()) GTEST_SKIP() << why;
    TNetNamespace client("dgram6-client"), router("dgram6-router"), far("dgram6-far");
    if (std::system(("ip -n " + client.Name() + " -6 addr show dev lo | grep -q '::1'").c_str()) != 0) {
        GTEST_SKIP() << "IPv6 is disabled on this machine";
    }
    client.Ip("link add v0 type veth peer name v1 netns " + router.Name());
    router.Ip("link add v2 type veth peer name v3 netns " + far.Name());
    for (const auto& [net, device, address] :
         {std::tuple{&client, "v0", "fd00:1::2/64"}, std::tuple{&router, "v1", "fd00:1::1/64"},
          std::tuple{&router, "v2", "fd00:2::1/64"}, std::tuple{&far, "v3", "fd00:2::2/64"}}) {
        // With nodad the address is usable at once; a tentative one could lose the first probe.
        net->Ip(std::string("addr add ") + address + " dev " + device + " nodad");
        net->Ip(std::string("link set ") + device + " up");
    }
    // A gateway must lie on a connected network, so the routes follow the addresses and links.
    client.Ip("-6 route add default via fd00:1::1");
    far.Ip("-6 route add default via fd00:2::1");
    router.Ip("-6 route add unreachable fd00:3::/64");
    // Only a forwarding router counts the hop limit down; the third case depends on it.
    router.Exec("sh -c 'echo 1 > /proc/sys/net/ipv6/conf/all/forwarding'");
    // Each error is drawn twice, raw and then as the user, and a limit could swallow the second.
    router.Exec("sh -c 'echo 0 > /proc/sys/net/ipv6/icmp/ratelimit'");
    AllowDatagramPings(client, true);  // the same range governs ICMPv6 datagram sockets

    const struct {
        const char* Name;
        const char* Host;
        std::int32_t HopLimit;
        TReplyStatusTypes Expected;
    } cases[] = {
        {"echo from the router", "fd00:1::1", 64, rsEcho},
        {"a destination the router cannot reach", "fd00:3::5", 64, rsErrorUnreachable},
        {"a hop limit that runs out at the router", "fd00:2::2", 1, rsErrorTTLExceeded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto exchange = [&c] {
            TNetIcmpClient pinger;
            pinger.SetIPVersion(Net_IPv6);
            pinger.SetHost(c.Host);
            pinger.SetPacketSize(32);
            pinger.SetReceiveTimeout(2000);
            pinger.SetTTL(c.HopLimit);
            pinger.Ping();
            // Returned by value, as the client ends with the lambda.
            return pinger.ReplyStatus();
        };
        TReplyStatus raw;
        {
            TInsideNamespace inside(client);
            raw = exchange();
        }
        ASSERT_EQ(raw.ReplyStatusType, c.Expected) << Described(raw);
        EXPECT_EQ(AsOrdinaryUser(client, [&exchange] { return Described(exchange()); }), Described(raw));
    }
}

}  // namespace
}  // namespace harrowmark::icmp
