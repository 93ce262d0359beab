// The path prober against routers in a row of namespaces: hops in order, a
// router that drops a share of the probes it forwards, one that declines a
// share of its own answers, and a route swapped while probing.
#include "OrdinaryUser.h"
#include "PathNetwork.h"
#include "icmp/NetIcmpClient.h"
#include "icmp/PathProber.h"
#include "icmp/PathRules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace harrowmark::icmp::testing {
namespace {

std::vector<std::string> Addresses(const TPathProber& Prober)
{
    std::vector<std::string> addresses;
    for (const TPathHop& hop : Prober.Hops()) addresses.push_back(hop.Address);
    return addresses;
}

std::vector<THopStatistics> Figures(const TPathProber& Prober)
{
    std::vector<THopStatistics> figures;
    for (const TPathHop& hop : Prober.Hops()) figures.push_back(hop.Statistics);
    return figures;
}

class PathProberNetwork : public PathNetwork {
protected:
    // Rounds of a prober in the client's namespace; the number of route changes seen.
    int Rounds(TPathProber& Prober, int Count) const
    {
        TInsideNamespace inside(*Client);
        int changes = 0;
        for (int i = 0; i < Count; ++i) {
            if (Prober.Round()) ++changes;
        }
        return changes;
    }

    static void Configure(TPathProber& Prober, const std::string& Address, TNetIPVersion Version,
                          std::int32_t MaxHops = 8)
    {
        Prober.SetHost(Address, Version);
        Prober.SetMaxHops(MaxHops);
        Prober.SetTimeout(2000);
    }

    static bool NftAvailable() { return std::system("command -v nft >/dev/null 2>&1") == 0; }
};

TEST_F(PathProberNetwork, ListsEveryHopInOrderOverIPv4AndIPv6)
{
    TPathProber v4;
    Configure(v4, HostAddress, Net_IPv4);
    EXPECT_EQ(Rounds(v4, 3), 0);
    EXPECT_EQ(Addresses(v4), (std::vector<std::string>{"10.201.1.1", "10.201.2.2", "10.201.3.2", HostAddress}));
    EXPECT_EQ(v4.HostHop(), std::size_t{3});
    for (const TPathHop& hop : v4.Hops()) {
        EXPECT_EQ(hop.Statistics.Sent(), 3u) << hop.Address;
        EXPECT_EQ(hop.Statistics.Received(), 3u) << hop.Address;
        EXPECT_LE(hop.Statistics.MinUs(), hop.Statistics.MeanUs());
        EXPECT_LE(hop.Statistics.MeanUs(), hop.Statistics.MaxUs());
    }

    TPathProber v6;
    Configure(v6, HostAddress6, Net_IPv6);
    EXPECT_EQ(Rounds(v6, 2), 0);
    EXPECT_EQ(Addresses(v6), (std::vector<std::string>{"fd20:1::1", "fd20:2::2", "fd20:3::2", HostAddress6}));
    for (const TPathHop& hop : v6.Hops()) EXPECT_EQ(hop.Statistics.Received(), 2u) << hop.Address;
}

TEST_F(PathProberNetwork, AnOrdinaryUserProbesThePathOverDatagramSockets)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a child as an ordinary user";
    AllowDatagramPings(*Client, true);
    for (const auto& [address, version] : {std::pair{HostAddress, Net_IPv4}, std::pair{HostAddress6, Net_IPv6}}) {
        const std::string seen = AsOrdinaryUser(*Client, [address = address, version = version] {
            TPathProber prober;
            Configure(prober, address, version);
            prober.Round();
            prober.Round();
            std::string text;
            for (const TPathHop& hop : prober.Hops()) {
                text += hop.Address + " " + std::to_string(hop.Statistics.Received()) + ";";
            }
            return text;
        });
        EXPECT_EQ(seen, version == Net_IPv4 ? "10.201.1.1 2;10.201.2.2 2;10.201.3.2 2;10.201.4.2 2;"
                                            : "fd20:1::1 2;fd20:2::2 2;fd20:3::2 2;fd20:4::2 2;");
    }
}

TEST_F(PathProberNetwork, EchoClientBesideTheProberGetsItsOwnReply)
{
    TPathProber prober;
    Configure(prober, HostAddress, Net_IPv4);
    TInsideNamespace inside(*Client);
    TNetIcmpClient echo;
    echo.SetHost(HostAddress);
    echo.SetReceiveTimeout(2000);
    echo.SetPacketSize(32);
    // The echo socket is open while the prober's answers arrive; they are strays to it.
    echo.Ping();
    prober.Round();
    echo.Ping();
    EXPECT_EQ(echo.ReplyStatus().ReplyStatusType, TReplyStatusTypes::rsEcho);
    EXPECT_EQ(echo.ReplyStatus().FromIpAddress, HostAddress);
    EXPECT_EQ(prober.Hops().size(), 4u);
}

TEST_F(PathProberNetwork, ProbesDroppedOnTheWayShowFromThatHopOn)
{
    if (!NftAvailable()) GTEST_SKIP() << "nft is not installed";
    // r3 forwards only the probes meant for the host; it drops every fourth.
    R3->Exec("nft add table ip t");
    R3->Exec("nft add chain ip t f '{ type filter hook forward priority 0; }'");
    R3->Exec("nft add rule ip t f icmp type echo-request numgen inc mod 4 == 0 drop");
    TPathProber prober;
    Configure(prober, HostAddress, Net_IPv4, 4);
    Rounds(prober, 8);
    const auto& hops = prober.Hops();
    ASSERT_EQ(hops.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(hops[i].Statistics.LossPercent(), 0.0) << i;
    EXPECT_DOUBLE_EQ(hops[3].Statistics.LossPercent(), 25.0);
    EXPECT_EQ(RateLimitedHops(Figures(prober)), (std::vector<bool>{false, false, false, false}));
}

TEST_F(PathProberNetwork, HopDecliningItsOwnAnswersIsRateLimitingNotLoss)
{
    if (!NftAvailable()) GTEST_SKIP() << "nft is not installed";
    // r2 forwards every probe but sends only every second Time Exceeded.
    R2->Exec("nft add table ip t");
    R2->Exec("nft add chain ip t o '{ type filter hook output priority 0; }'");
    R2->Exec("nft add rule ip t o icmp type time-exceeded numgen inc mod 2 == 0 drop");
    TPathProber prober;
    Configure(prober, HostAddress, Net_IPv4);
    Rounds(prober, 6);
    const auto& hops = prober.Hops();
    ASSERT_EQ(hops.size(), 4u);
    EXPECT_DOUBLE_EQ(hops[1].Statistics.LossPercent(), 50.0);
    EXPECT_DOUBLE_EQ(hops[3].Statistics.LossPercent(), 0.0);
    // Every second answer missing, round by round, in the hop's recent times.
    ASSERT_EQ(hops[1].Recent.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(hops[1].Recent[i].has_value(), i % 2 == 1) << i;
    EXPECT_EQ(RateLimitedHops(Figures(prober)), (std::vector<bool>{false, true, false, false}));
}

TEST_F(PathProberNetwork, KernelRateLimitOfTimeExceededIsFlagged)
{
    // r2's kernel answers with Time Exceeded at most once a minute after a
    // short burst; the probes themselves pass.
    R2->Exec("sh -c 'echo 60000 > /proc/sys/net/ipv4/icmp_ratelimit'");
    TPathProber prober;
    Configure(prober, HostAddress, Net_IPv4);
    Rounds(prober, 6);
    const auto& hops = prober.Hops();
    ASSERT_EQ(hops.size(), 4u);
    EXPECT_GT(hops[1].Statistics.LossPercent(), 0.0);
    EXPECT_DOUBLE_EQ(hops[3].Statistics.LossPercent(), 0.0);
    const auto limited = RateLimitedHops(Figures(prober));
    // Never answering at all is shown as a silent hop instead.
    EXPECT_TRUE(limited[1] || hops[1].Statistics.Received() == 0);
    EXPECT_FALSE(limited[3]);
}

TEST_F(PathProberNetwork, SwappedRouteGivesOneChange)
{
    TPathProber prober;
    Configure(prober, HostAddress, Net_IPv4);
    EXPECT_EQ(Rounds(prober, 2), 0);
    SwapRoute();
    EXPECT_EQ(Rounds(prober, 4), 1);
    EXPECT_EQ(Addresses(prober), (std::vector<std::string>{"10.201.1.1", "10.201.5.2", HostAddress}));
}

}  // namespace
}  // namespace harrowmark::icmp::testing
