// The echo client run by an ordinary user, over the ICMP datagram sockets the
// system grants to the groups in net.ipv4.ping_group_range: every outcome
// must reach the monitor exactly as it does over a raw socket.

#include "OrdinaryUser.h"
#include "RoutedNetwork.h"
#include "icmp/NetIcmpClient.h"

#include <gtest/gtest.h>

#include <sstream>
#include <unistd.h>

namespace harrowmark::icmp {
namespace {

using namespace testing;
using enum TReplyStatusTypes;

// Every field the monitor shows, counts or logs, the round-trip time aside.
std::string Described(const TReplyStatus& S)
{
    std::ostringstream out;
    out << static_cast<int>(S.ReplyStatusType) << " type " << int{S.MsgType} << " code " << int{S.MsgCode}
        << " '" << S.Msg << "' from " << S.FromIpAddress << " to " << S.ToIpAddress << " bytes "
        << S.BytesReceived << " seq " << S.SequenceId << " ttl " << int{S.TimeToLive};
    return out.str();
}

#define SKIP_UNLESS_ROOT()                                                                 \
    if (geteuid() != 0)                                                                    \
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
        ASSERT_EQ(raw.ReplyStatusType, c.Expected);
        const std::string user =
            AsOrdinaryUser(*Client, [&c] { return Described(Ping(c.Host, c.Ttl, c.Timeout)); });
        EXPECT_EQ(user, Described(raw));
    }
}

TEST(UnprivilegedNetwork, LoopbackEchoesOverBothFamiliesAsOverARawSocket)
{
    SKIP_UNLESS_ROOT();
    if (const std::string why = NamespacesUnavailable(); !why.empty()) GTEST_SKIP() << why;
    TNetNamespace net("dgram-echo");
    AllowDatagramPings(net, true);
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
            std::string seen = Described(client.ReplyStatus());
            client.Ping();  // a second socket, and the next number
            return seen + " | " + Described(client.ReplyStatus());
        };
        std::string raw;
        {
            TInsideNamespace inside(net);
            raw = exchanges();
        }
        EXPECT_EQ(raw.substr(0, 1), "0") << raw;  // an echo
        EXPECT_EQ(AsOrdinaryUser(net, exchanges), raw);
    }
}

}  // namespace
}  // namespace harrowmark::icmp
