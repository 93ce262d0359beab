// The echo client and the socket layer against real peers: the loopback and
// small networks of namespaces that each test builds and removes itself.

#include "NetNamespace.h"
#include "OrdinaryUser.h"
#include "RoutedNetwork.h"
#include "icmp/Checksum.h"
#include "icmp/NetIcmpClient.h"
#include "icmp/NetRawHeaders.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace harrowmark::icmp {
namespace {

using namespace testing;
using enum TReplyStatusTypes;

// GTEST_SKIP returns from the function it stands in, so this belongs in the test body itself,
// ahead of the first namespace.
#define SKIP_WITHOUT_NAMESPACES()                                      \
    if (const std::string why = NamespacesUnavailable(); !why.empty()) \
    GTEST_SKIP() << why

TEST(Network, EchoExchangeWithTheLoopback)
{
    SKIP_WITHOUT_NAMESPACES();
    TNetNamespace net("echo");
    TInsideNamespace inside(net);
    // A socket belongs to the namespace its thread is in when it is opened, so the client comes
    // after the move.
    TNetIcmpClient client;
    // No name server can be reached from in here, so the exchange depends on this name being
    // resolved without a lookup, whatever its case.
    client.SetHost("LocalHost");
    client.SetPacketSize(32);
    client.SetReceiveTimeout(2000);
    int replies = 0;
    client.OnReply = [&replies](TNetCustomIcmpClient&, const TReplyStatus&) { ++replies; };

    // The raw socket also sees our own request go out first: it must not count as the reply.
    for (const std::uint16_t sequence : {3489, 3490}) {
        // A new client starts at sequence number 3489, and the second exchange on the same client
        // carries 3490.
        client.Ping();
        const TReplyStatus& s = client.ReplyStatus();
        EXPECT_EQ(s.ReplyStatusType, rsEcho);
        EXPECT_EQ(s.MsgType, 0);
        EXPECT_EQ(s.Msg, "Echo");
        EXPECT_EQ(s.SequenceId, sequence);
        EXPECT_EQ(s.BytesReceived, 32);
        EXPECT_EQ(s.FromIpAddress, "127.0.0.1");
        EXPECT_EQ(s.ToIpAddress, "127.0.0.1");
        EXPECT_GT(s.TimeToLive, 0);
        EXPECT_LT(s.MsRoundTripTime, 2000u);
    }
    EXPECT_EQ(replies, 2);
    EXPECT_TRUE(client.SocketHandle().HandleAllocated()) << "kept for the next exchange";
}

TEST(Network, EchoExchangeOverIPv6Loopback)
{
    SKIP_WITHOUT_NAMESPACES();
    TNetNamespace net("echo6");
    TInsideNamespace inside(net);
    // With IPv6 disabled, the loopback has no ::1 even when it is up; grep's exit status tells the
    // two cases apart.
    if (std::system(("ip -n " + net.Name() + " -6 addr show dev lo | grep -q '::1'").c_str()) != 0) {
        GTEST_SKIP() << "IPv6 is disabled on this machine";
    }
    TNetIcmpClient client;
    client.SetIPVersion(Net_IPv6);
    // A longer spelling of ::1; the status below has to show the short one.
    client.SetHost("0:0::1");
    client.SetPacketSize(32);
    client.SetReceiveTimeout(2000);
    client.Ping();
    const TReplyStatus& s = client.ReplyStatus();
    EXPECT_EQ(s.ReplyStatusType, rsEcho);
    // ICMPv6 numbers its echo reply 129, where ICMP for IPv4 uses 0.
    EXPECT_EQ(s.MsgType, 129);
    EXPECT_EQ(s.BytesReceived, 32);
    EXPECT_EQ(s.FromIpAddress, "::1");
    EXPECT_EQ(s.ToIpAddress, "::1");
    EXPECT_GT(s.TimeToLive, 0);
}

TEST_F(RoutedNetwork, TheRouterReportsAnUnreachableDestination)
{
    const TReplyStatus s = PingFromClient("10.200.3.5", 64);
    EXPECT_EQ(s.ReplyStatusType, rsErrorUnreachable);
    EXPECT_EQ(s.MsgType, 3);
    EXPECT_EQ(s.Msg, "host unreachable;");
    // An unreachable message has no sequence number of its own; this is the number of the request
    // it reports on.
    EXPECT_EQ(s.SequenceId, 3489);
    EXPECT_EQ(s.FromIpAddress, "10.200.1.1");
    EXPECT_EQ(s.ToIpAddress, "10.200.1.2");
    // The datagram of 92 bytes is 20 of IPv4 header, 8 of ICMP header and 64 of quote; the first
    // 28 are not counted.
    EXPECT_EQ(s.BytesReceived, 92 - 28);  // the whole 64-byte request is quoted
    EXPECT_LT(s.MsRoundTripTime, 2000u);
}

TEST_F(RoutedNetwork, TheRouterReportsAnExpiredTimeToLive)
{
    const TReplyStatus s = PingFromClient("10.200.2.2", 1);
    EXPECT_EQ(s.ReplyStatusType, rsErrorTTLExceeded);
    EXPECT_EQ(s.MsgType, 11);
    EXPECT_EQ(s.Msg, "time to live exceeded in transit");
    EXPECT_EQ(s.FromIpAddress, "10.200.1.1");
}

TEST_F(RoutedNetwork, AHostThatDoesNotAnswerTimesOut)
{
    const TReplyStatus s = PingFromClient("10.200.2.2", 64, 300);
    EXPECT_EQ(s.ReplyStatusType, rsTimeOut);
    // No datagram arrived to take addresses or a length from, so these stay at their empty values,
    // while the round-trip time holds the time waited.
    EXPECT_EQ(s.FromIpAddress, "0.0.0.0");
    EXPECT_EQ(s.ToIpAddress, "0.0.0.0");
    EXPECT_EQ(s.BytesReceived, 0);
    EXPECT_GE(s.MsRoundTripTime, 300u);
    EXPECT_LT(s.MsRoundTripTime, 5000u);  // the given 300 ms, not the default 5000, however busy the machine
}

TEST(SocketLayer, ResolvesLocalhostAndAddressesWithoutALookup)
{
    platform::TSocketLayer& sockets = platform::SystemSocketLayer();
    for (const char* name : {"localhost", "LOCALHOST", "LocalHost"}) {
        EXPECT_EQ(sockets.ResolveHost(name, Net_IPv4), "127.0.0.1") << name;
    }
    EXPECT_EQ(sockets.ResolveHost("192.0.2.7", Net_IPv4), "192.0.2.7");
    // The address comes back in its usual written form, in lower case and with the run of zeros
    // shortened.
    EXPECT_EQ(sockets.ResolveHost("2001:DB8:0:0::7", Net_IPv6), "2001:db8::7");
}

TEST(SocketLayer, ANameThatDoesNotResolveIsHostNotFound)
{
    // Inside an empty namespace no name server can be reached: the lookup
    // fails at once, and the machine's resolver is never asked.
    SKIP_WITHOUT_NAMESPACES();
    TNetNamespace net("dns");
    TInsideNamespace inside(net);
    for (const auto version : {Net_IPv4, Net_IPv6}) {
        try {
            // The .invalid domain is reserved and has no hosts, so the name cannot start to
            // resolve one day.
            platform::SystemSocketLayer().ResolveHost("no-such-host.invalid", version);
            ADD_FAILURE() << "resolved";
        } catch (const platform::ENetSocketError& e) {
            // 11001 is the Winsock number for an unknown host, reported on Linux too.
            EXPECT_EQ(e.LastError(), 11001);
            EXPECT_STREQ(e.what(), "Socket Error # 11001\r\nHost not found.");
        }
    }
}

TEST(SocketLayer, ADatagramLargerThanTheBufferIsMessageTooLong)
{
    SKIP_WITHOUT_NAMESPACES();
    TNetNamespace net("trunc");
    TInsideNamespace inside(net);
    TNetRawClient raw;
    raw.SetProtocol(1);
    TNetBytes empty;
    EXPECT_EQ(raw.ReceiveBuffer(empty, 5000), 0u);  // at once, without waiting
    TNetBytes buffer(64);
    EXPECT_EQ(raw.ReceiveBuffer(buffer, 0), 0u);  // polls once

    TNetICMPHdr header;
    header.icmp_type = Icmp_EchoRequest;
    TNetBytes request;
    std::size_t index = 0;
    header.WriteStruct(request, index);
    request.resize(72, 0);
    // The checksum covers the whole message, so it is written only after the message has its final
    // 72 bytes.
    WriteChecksum(request, Net_IPv4);
    raw.Send("127.0.0.1", 0, request);  // comes back to us: 92 bytes with its IPv4 header

    // The first datagram to arrive is our own request, 92 bytes for a buffer of 64. The failed
    // read uses it up, so the next read gets the reply.
    try {
        raw.ReceiveBuffer(buffer, 1000);
        FAIL() << "no error";
    } catch (const platform::ENetSocketError& e) {
        EXPECT_EQ(e.LastError(), 10040);
        EXPECT_STREQ(e.what(), "Socket Error # 10040\r\nMessage too long.");
    }
    buffer.resize(92);
    EXPECT_EQ(raw.ReceiveBuffer(buffer, 1000), 92u);  // the socket is still open: the reply follows
    // The first 20 bytes are the IPv4 header, so byte 20 is the ICMP type.
    EXPECT_EQ(buffer[20], Icmp_EchoReply);
    EXPECT_EQ(raw.PacketInfo().SourceIP, "127.0.0.1");
}

TEST(SocketLayer, WithoutTheRightToRawOrDatagramSocketsItIsAccessDeniedWithAHint)
{
    // Gives its outcome as text, because under root it runs in a child process that can hand back
    // nothing else.
    auto attempt = []() -> std::string {
        try {
            platform::SystemSocketLayer().AllocateRawSocket(Net_IPv4, 1);
        } catch (const platform::ENetAccessDenied& e) {
            return std::to_string(e.LastError()) + " " + e.what() + " | " + e.Hint();
        }
        return "the socket opened";
    };
    const std::string expected = "10013 Socket Error # 10013\r\nAccess denied. | To ping without root, give the "
                                 "program the cap_net_raw capability or widen net.ipv4.ping_group_range to "
                                 "include your group.";
    if (geteuid() != 0) {
        // A range from 1 to 0 is empty, so no group may open datagram ping sockets. Any other
        // setting could let the attempt succeed, and an ordinary user cannot change it for the
        // test.
        if (std::system("grep -q '^1[[:space:]]*0$' /proc/sys/net/ipv4/ping_group_range") != 0) {
            GTEST_SKIP() << "this system lets ordinary users ping";
        }
        EXPECT_EQ(attempt(), expected);
        return;
    }
    SKIP_WITHOUT_NAMESPACES();
    TNetNamespace net("denied");
    // Closes the range while the test is still root; the child that makes the attempt has given up
    // the right to do it.
    AllowDatagramPings(net, false);
    EXPECT_EQ(AsOrdinaryUser(net, attempt), expected);
}

}  // namespace
}  // namespace harrowmark::icmp
