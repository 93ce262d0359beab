// The echo client against a scripted peer in a namespace of its own: late
// answers, foreign datagrams too long for the receive buffer, and failed
// exchanges whose answers arrive after the next request went out.

#include "IcmpPeer.h"
#include "icmp/Checksum.h"
#include "icmp/NetIcmpClient.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace harrowmark::icmp {
namespace {

using namespace testing;
using enum TReplyStatusTypes;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The client 10.201.0.1 and the peer 10.201.0.2 on one link.
class ScriptedPeer : public ::testing::Test {
protected:
    std::unique_ptr<TNetNamespace> Near, Far;
    std::unique_ptr<TIcmpPeer> Peer;

    void SetUp() override
    {
        if (const std::string why = NamespacesUnavailable(); !why.empty()) GTEST_SKIP() << why;
        Near = std::make_unique<TNetNamespace>("near");
        Far = std::make_unique<TNetNamespace>("far");
        Near->Ip("link add v0 type veth peer name v1 netns " + Far->Name());
        Near->Ip("addr add 10.201.0.1/24 dev v0");
        Near->Ip("link set v0 up");
        Far->Ip("addr add 10.201.0.2/24 dev v1");
        Far->Ip("link set v1 up");
    }

    void StartPeer(const TPeerScript& Script) { Peer = std::make_unique<TIcmpPeer>(*Far, Script); }

    // Runs one Ping inside the client's namespace; returns how long it took.
    static milliseconds Ping(TNetIcmpClient& Client, const TNetNamespace& Net, std::uint16_t Sequence = 0)
    {
        TInsideNamespace inside(Net);
        const auto start = steady_clock::now();
        Client.Ping("", Sequence);
        return std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
    }

    static void ConfigureClient(TNetIcmpClient& Client)
    {
        Client.SetHost("10.201.0.2");
        Client.SetPacketSize(32);
        Client.SetReceiveTimeout(5000);  // every exchange here ends before: only a failing test waits it out
    }
};

// The first request draws a router advertisement, which fails its exchange;
// its answer comes 300 ms later and waits in the socket the failure left open.
TEST_F(ScriptedPeer, ALateAnswerToAFailedExchangeIsNeverCreditedToTheNext)
{
    StartPeer({.ReplyDelay = 300, .RouterAdvertisementFirst = true});
    TNetIcmpClient client;
    ConfigureClient(client);
    EXPECT_THROW(Ping(client, *Near), ENetIcmpException);
    ASSERT_TRUE(Peer->WaitForReplies(1)) << "the late answer went out";

    const milliseconds took = Ping(client, *Near);
    const TReplyStatus& s = client.ReplyStatus();
    EXPECT_EQ(s.ReplyStatusType, rsEcho);
    EXPECT_EQ(s.SequenceId, 3490);
    EXPECT_GE(s.MsRoundTripTime, 290u) << "timed from its own request";
    EXPECT_GE(took.count(), 280) << "the waiting late answer was taken for the reply";
    EXPECT_EQ(Peer->Sequences(), (std::vector<std::uint16_t>{3489, 3490})) << "no number goes out twice";
}

TEST_F(ScriptedPeer, ALateAnswerWithTheSameNumberButAnotherStampIsNotTheReply)
{
    StartPeer({.ReplyDelay = 300, .RouterAdvertisementFirst = true});
    TNetIcmpClient client;
    ConfigureClient(client);
    EXPECT_THROW(Ping(client, *Near, 7), ENetIcmpException);
    ASSERT_TRUE(Peer->WaitForReplies(1)) << "the late answer went out";

    const milliseconds took = Ping(client, *Near, 7);  // the caller reuses the number
    const TReplyStatus& s = client.ReplyStatus();
    EXPECT_EQ(s.ReplyStatusType, rsEcho);
    EXPECT_EQ(s.SequenceId, 7);
    EXPECT_GE(took.count(), 280) << "the earlier request's answer was taken for the reply";
    EXPECT_GE(s.MsRoundTripTime, 290u);
    // Timed from the earlier request's stamp it would be longer than the
    // whole exchange, which began at least 300 ms after that request.
    EXPECT_LE(s.MsRoundTripTime, took.count() + 1) << "timed from its own request";
}

TEST_F(ScriptedPeer, OnlyOurOwnAnswerTooLongForTheBufferFailsTheExchange)
{
    struct TCase {
        const char* Name;
        TPeerScript Script;
        bool Fails;
    };
    const TCase cases[] = {
        {"a foreign 400-byte echo reply before ours", {.ReplyDelay = 100, .ForeignOversize = 400}, false},
        {"our own reply padded to 400 bytes", {.ReplySize = 400}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        StartPeer(c.Script);
        TNetIcmpClient client;
        ConfigureClient(client);
        if (c.Fails) {
            try {
                Ping(client, *Near);
                ADD_FAILURE() << "no error";
            } catch (const platform::ENetSocketError& e) {
                EXPECT_EQ(e.LastError(), 10040);
            }
        } else {
            Ping(client, *Near);
            EXPECT_EQ(client.ReplyStatus().ReplyStatusType, rsEcho);
            EXPECT_EQ(client.ReplyStatus().BytesReceived, 32);
            EXPECT_GE(client.ReplyStatus().MsRoundTripTime, 90u);
        }
        Peer.reset();
    }
}

// Another program pinging the loopback with large datagrams while we wait:
// its requests and the kernel's answers reach our raw socket too.
TEST_F(ScriptedPeer, LargePingsOfAnotherProgramDoNotDisturbTheExchange)
{
    StartPeer({.ReplyDelay = 200});
    TNetIcmpClient client;
    ConfigureClient(client);
    std::jthread other([this] {
        TInsideNamespace inside(*Near);
        TNetRawClient raw;
        raw.SetProtocol(1);
        TNetBytes big(308, 0x42);
        big[0] = 8;
        big[4] = 0x77;  // another identifier
        WriteChecksum(big, Net_IPv4);
        Peer->WaitForRequests(1);  // while the client waits for the reply
        raw.Send("127.0.0.1", 0, big);
    });
    Ping(client, *Near);
    EXPECT_EQ(client.ReplyStatus().ReplyStatusType, rsEcho);
    EXPECT_EQ(client.ReplyStatus().FromIpAddress, "10.201.0.2");
}

// One exchange in a child process, which is stopped (SIGSTOP) for Stopped
// once the peer has the request and then continued, as a loaded machine or
// a debugger holds a process up.
TReplyStatus PingHeldUp(const TNetNamespace& Net, const TIcmpPeer& Peer, std::int32_t Timeout, milliseconds Stopped)
{
    int Pipe[2];
    EXPECT_EQ(::pipe(Pipe), 0);
    const pid_t Child = ::fork();
    if (Child == 0) {
        TInsideNamespace inside(Net);
        TNetIcmpClient client;
        client.SetHost("10.201.0.2");
        client.SetPacketSize(32);
        client.SetReceiveTimeout(Timeout);
        client.Ping();
        const TReplyStatus& s = client.ReplyStatus();
        const std::int64_t Result[3] = {static_cast<std::int64_t>(s.ReplyStatusType), s.MsRoundTripTime,
                                        s.UsRoundTripTime};
        const bool Written = ::write(Pipe[1], Result, sizeof Result) == sizeof Result;
        ::_exit(Written ? 0 : 1);
    }
    ::close(Pipe[1]);
    // Where the stop lands (before the child's wait began, or in it) is the
    // scheduler's choice; either is a hold-up the exchange must measure.
    EXPECT_TRUE(Peer.WaitForRequests(1)) << "the request reached the peer";
    ::kill(Child, SIGSTOP);
    std::this_thread::sleep_for(Stopped);
    ::kill(Child, SIGCONT);
    std::int64_t Result[3] = {-1, 0, 0};
    EXPECT_EQ(::read(Pipe[0], Result, sizeof Result), static_cast<ssize_t>(sizeof Result));
    ::close(Pipe[0]);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    TReplyStatus s;
    s.ReplyStatusType = static_cast<TReplyStatusTypes>(Result[0]);
    s.MsRoundTripTime = static_cast<std::uint32_t>(Result[1]);
    s.UsRoundTripTime = Result[2];
    return s;
}

TEST_F(ScriptedPeer, AProcessHeldUpDuringTheWaitMeasuresWhenTheAnswerArrived)
{
    StartPeer({.ReplyDelay = 300});
    const TReplyStatus s = PingHeldUp(*Near, *Peer, 1000, milliseconds(1500));
    EXPECT_EQ(s.ReplyStatusType, rsEcho);
    EXPECT_GE(s.MsRoundTripTime, 290u);
    EXPECT_LT(s.MsRoundTripTime, 1000u) << "the real round trip, not the time the process was stopped";
    EXPECT_EQ(s.UsRoundTripTime / 1000, s.MsRoundTripTime) << "both figures from the same stamps";
}

TEST_F(ScriptedPeer, AnAnswerThatArrivedAfterTheTimeoutIsATimeoutWhenReadLate)
{
    StartPeer({.ReplyDelay = 1300});
    const TReplyStatus s = PingHeldUp(*Near, *Peer, 1000, milliseconds(2000));
    EXPECT_EQ(s.ReplyStatusType, rsTimeOut) << "an echo of " << s.MsRoundTripTime << " ms";
    EXPECT_GE(s.MsRoundTripTime, 1000u) << "the time waited";
}

}  // namespace
}  // namespace harrowmark::icmp
