#include "FakeSockets.h"
#include "platform/Latin1Text.h"
#include "icmp/NetIcmpClient.h"
#include "icmp/NetStruct.h"

#include <gtest/gtest.h>

namespace harrowmark::icmp {
namespace {

using namespace testing;
using enum TReplyStatusTypes;

// craft::QuotedRequest spells out this address and the next one itself, so a change here has to be
// made there too.
constexpr const char* Target = "192.0.2.7";
constexpr const char* Us = "198.51.100.4";
// Unlike Target, so that FromIpAddress shows whether the router or the target answered.
constexpr const char* Router = "203.0.113.1";

class EchoClient : public ::testing::Test {
protected:
    TFakeClock TClock;
    TFakeSocketLayer Sockets{TClock};
    TNetIcmpClient Client{Sockets, TClock};
    // Holds copies, because the client writes its next result over the same record. An exchange
    // that throws adds nothing.
    std::vector<TReplyStatus> Replies;

    void SetUp() override
    {
        Client.SetHost(Target);
        // Gives requests of 44 bytes: 8 of ICMP header, 12 zero bytes, the 4-byte stamp and 20 of
        // payload.
        Client.SetPacketSize(32);
        Client.SetReceiveTimeout(4000);
        Client.OnReply = [this](TNetCustomIcmpClient&, const TReplyStatus& S) { Replies.push_back(S); };
    }

    // Every request is answered by what Make builds of it, After ms later.
    void Answer(std::function<TNetBytes(const TNetBytes&)> Make, std::uint32_t After = 23)
    {
        // Captures by value, since the responder is called long after Answer has returned. The
        // PacketInfo stays empty: for IPv4 the addresses and the time to live are read from the
        // datagram's header.
        Sockets.Responder = [Make, After](const TNetBytes& Request) {
            return std::vector<TArrival>{{After, Make(Request), {}}};
        };
    }

    static TNetBytes ReplyFromTarget(const TNetBytes& Request)
    {
        return craft::Ipv4(Target, Us, 57, craft::EchoReply(Request));
    }

    static TNetBytes RouterError(std::uint8_t Type, std::uint8_t Code, const TNetBytes& Request,
                                 std::array<std::uint8_t, 4> Word = {})
    {
        return craft::Ipv4(Router, Us, 254, craft::IcmpQuoting(Type, Code, Word, craft::QuotedRequest(Request)));
    }
};

TEST_F(EchoClient, EchoReplyFillsTheRecordAndTheCounterMovesOn)
{
    Answer(ReplyFromTarget);
    Client.Ping();

    ASSERT_EQ(Sockets.Sent.size(), 1u);
    const TNetBytes& request = Sockets.Sent[0];
    ASSERT_EQ(request.size(), 44u);
    EXPECT_EQ(request[0], 8);
    EXPECT_EQ(request[4], 0x34);  // identifier: low 16 bits of the process id
    EXPECT_EQ(request[5], 0x12);
    EXPECT_EQ(request[6], 0xA1);  // 3489
    EXPECT_EQ(request[7], 0x0D);
    EXPECT_EQ(PeekUInt32(request, 20), 0xFFFFF000u);  // the send-time stamp
    // The checksum of these 44 bytes, worked out apart from the client.
    EXPECT_EQ(request[2], 0x21);
    EXPECT_EQ(request[3], 0xF0);
    EXPECT_EQ(Sockets.SentTo[0], Target);

    ASSERT_EQ(Replies.size(), 1u);
    const TReplyStatus& s = Replies[0];
    EXPECT_EQ(s.ReplyStatusType, rsEcho);
    EXPECT_EQ(s.BytesReceived, 32);
    EXPECT_EQ(s.SequenceId, 3489);
    EXPECT_EQ(s.MsRoundTripTime, 23u);
    EXPECT_EQ(s.FromIpAddress, Target);
    EXPECT_EQ(s.ToIpAddress, Us);
    EXPECT_EQ(s.TimeToLive, 57);
    EXPECT_EQ(s.MsgType, 0);
    EXPECT_EQ(s.Msg, "Echo");
    // The stamp and the 20 payload bytes, as UTF-8 text.
    EXPECT_EQ(platform::Utf8ToLatin1(Client.ReplyData()), std::string("\x00\xF0\xFF\xFF", 4) + std::string(20, '\0'));
    EXPECT_EQ(Sockets.Closed, 0) << "kept for the next exchange";

    // Stamped by the kernel before the next request left: what would pass
    // for its answer (its number and stamp) were it believed.
    TNetBytes early = Sockets.Sent[0];
    early[6] = 0xA2;
    for (int i = 0; i < 4; ++i) early[20 + i] = static_cast<std::uint8_t>(TClock.Now >> (8 * i));
    platform::TPacketInfo stamped;
    stamped.ReceiveStampNs = TFakeClock::RealTimeAt(TClock.Now) - 1000;
    Sockets.Deliver(0, craft::Ipv4(Target, Us, 57, craft::EchoReply(early)), stamped);
    Sockets.Deliver(0, craft::Ipv4(Router, Us, 254, TNetBytes{9, 0, 0, 0, 0, 0, 0, 0}), stamped);  // would fail it
    Client.Ping();
    EXPECT_EQ(Sockets.Sent[1][6], 0xA2);  // 3490
    EXPECT_EQ(Replies.at(1).SequenceId, 3490);
    EXPECT_EQ(Replies.at(1).MsRoundTripTime, 23u) << "what came before the request was passed over";
    EXPECT_EQ(Sockets.Opened, 1) << "one socket for every exchange";
}

TEST_F(EchoClient, OurOwnRequestAndRepliesToOthersAreNotTheReply)
{
    Sockets.Responder = [](const TNetBytes& Request) {
        TNetBytes foreign = craft::EchoReply(Request);
        foreign[4] ^= 0xFF;  // another process's identifier, same sequence number
        return std::vector<TArrival>{
            {0, craft::Ipv4(Us, Target, 64, Request), {}},  // a raw socket sees our request go out
            {2, craft::Ipv4(Target, Us, 57, foreign), {}},
            {5, ReplyFromTarget(Request), {}},
        };
    };
    Client.Ping();
    ASSERT_EQ(Replies.size(), 1u);
    EXPECT_EQ(Replies[0].ReplyStatusType, rsEcho);
    // The arrivals at 0 and 2 ms were passed over, and time is counted to the one that matched.
    EXPECT_EQ(Replies[0].MsRoundTripTime, 5u);
}

TEST_F(EchoClient, AStrayReplyIsIgnoredAndTheWaitGoesOnForTheRestOfTheTime)
{
    Answer([](const TNetBytes& Request) {
        TNetBytes stray = craft::EchoReply(Request);
        stray[6] ^= 0x01;
        return craft::Ipv4(Target, Us, 57, stray);
    },
           300);
    Client.Ping();

    EXPECT_EQ(Sockets.Waits, (std::vector<std::int32_t>{4000, 3700}));
    const TReplyStatus& s = Replies.at(0);
    EXPECT_EQ(s.ReplyStatusType, rsTimeOut);
    EXPECT_EQ(s.Msg, "Timeout");
    EXPECT_EQ(s.MsRoundTripTime, 4000u);
}

TEST_F(EchoClient, NothingWithinTheTimeoutIsATimeout)
{
    Answer(ReplyFromTarget);
    Client.Ping();  // leaves a filled record behind
    // The layer still records the request but queues no arrival.
    Sockets.Responder = nullptr;
    Client.Ping();

    const TReplyStatus& s = Replies.at(1);
    EXPECT_EQ(s.ReplyStatusType, rsTimeOut);
    // From here on the checks show that nothing but the text is left of the reply to the first
    // ping.
    EXPECT_EQ(s.FromIpAddress, "0.0.0.0");
    EXPECT_EQ(s.ToIpAddress, "0.0.0.0");
    EXPECT_EQ(s.BytesReceived, 0);
    EXPECT_EQ(s.MsgType, 0);
    EXPECT_EQ(s.TimeToLive, 0);
    EXPECT_EQ(s.SequenceId, 3490);
    EXPECT_EQ(s.MsRoundTripTime, 4000u);
    EXPECT_EQ(s.Msg, "Echo");  // a plain timeout keeps the earlier text
}

// The answer arrives 5 s after the request, past the 4 s timeout, and is
// read at 6 s because the process was held up: before its wait began (just
// after the send) or in the middle of it.
TEST_F(EchoClient, AnAnswerStampedAfterTheTimeoutIsATimeoutOfTheWholeTimeWaited)
{
    struct TCase {
        const char* Name;
        bool BeforeTheWait;
    };
    for (const TCase c : {TCase{"held up before the wait", true}, TCase{"held up during the wait", false}}) {
        SCOPED_TRACE(c.Name);
        TClock.Now = 1000;  // far from the wrap: the stamps below are plain sums
        Sockets.OnWait = nullptr;
        const std::size_t before = Replies.size();
        Sockets.Responder = [&](const TNetBytes& Request) {
            platform::TPacketInfo late;
            late.ReceiveStampNs = TFakeClock::RealTimeAt(TClock.Now + 5000);
            if (c.BeforeTheWait) {
                TClock.Now += 6000;
            } else {
                Sockets.OnWait = [&] { TClock.Now += 6000; };
            }
            return std::vector<TArrival>{{0, ReplyFromTarget(Request), late}};
        };
        Client.Ping();
        ASSERT_EQ(Replies.size(), before + 1);
        const TReplyStatus& s = Replies.back();
        EXPECT_EQ(s.ReplyStatusType, rsTimeOut);
        EXPECT_EQ(s.FromIpAddress, "0.0.0.0");
        EXPECT_EQ(s.MsRoundTripTime, 6000u) << "the time the request was out, not the part after the hold-up";
        EXPECT_EQ(s.UsRoundTripTime, 6'000'000);
    }
}

struct TErrorCase {
    // Also the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* Name;
    std::uint8_t Type;
    std::uint8_t Code;
    // The four bytes after the ICMP checksum, whose meaning depends on Type.
    std::array<std::uint8_t, 4> Word;
    TReplyStatusTypes Expected;
    const char* Msg;
};

// Inherits SetUp and the helpers, and every case gets its own client, which is why each expects
// sequence number 3489.
class EchoClientErrors : public EchoClient, public ::testing::WithParamInterface<TErrorCase> {};

TEST_P(EchoClientErrors, AnErrorQuotingOurRequestEndsTheExchange)
{
    const TErrorCase& c = GetParam();
    Answer([&c](const TNetBytes& Request) { return RouterError(c.Type, c.Code, Request, c.Word); }, 40);
    Client.Ping();

    const TReplyStatus& s = Replies.at(0);
    EXPECT_EQ(s.ReplyStatusType, c.Expected);
    EXPECT_EQ(s.Msg, c.Msg);
    EXPECT_EQ(s.MsgType, c.Type);
    EXPECT_EQ(s.MsgCode, c.Code);
    EXPECT_EQ(s.SequenceId, 3489);
    EXPECT_EQ(s.MsRoundTripTime, 40u);
    EXPECT_EQ(s.FromIpAddress, Router);
    EXPECT_EQ(s.ToIpAddress, Us);
    EXPECT_EQ(s.TimeToLive, 254);
    // Taken off the 92 bytes are the outer IP header, 20, and the error's own ICMP header, 8.
    EXPECT_EQ(s.BytesReceived, 92 - 28);  // the whole request quoted: 20 + 8 + 20 + 44 bytes
}

INSTANTIATE_TEST_SUITE_P(Types, EchoClientErrors, ::testing::Values(TErrorCase{"HostUnreachable", 3, 1, {}, rsErrorUnreachable, "host unreachable;"}, TErrorCase{"PortUnreachable", 3, 3, {}, rsErrorUnreachable, "port unreachable;"}, TErrorCase{"TtlExceeded", 11, 0, {}, rsErrorTTLExceeded, "time to live exceeded in transit"}, TErrorCase{"ParameterProblem", 12, 0, {12, 0, 0, 0}, rsErrorParameter, "Parameter Problem (offset 12)"}, TErrorCase{"SourceQuench", 4, 0, {}, rsSourceQuench, "Source Quench Message"}, TErrorCase{"SecurityFailure", 40, 1, {}, rsErrorSecurityFailure, "Authentication Failed"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(EchoClient, ARedirectNamesItsGatewayAndOuterOptionsAreSkipped)
{
    Answer([](const TNetBytes& Request) {
        // In a redirect the four bytes after the checksum are the gateway's address.
        const TNetBytes message = craft::IcmpQuoting(5, 1, {192, 0, 2, 99}, craft::QuotedRequest(Request));
        // The header grows to 20 + 2 * 4 = 28 bytes, so a client that looked for the ICMP message
        // at byte 20 would read option bytes.
        return craft::Ipv4(Router, Us, 254, message, 1, 2);  // two options words
    });
    Client.Ping();
    const TReplyStatus& s = Replies.at(0);
    EXPECT_EQ(s.ReplyStatusType, rsRedirect);
    EXPECT_EQ(s.RedirectTo, "192.0.2.99");
    EXPECT_EQ(s.Msg, "Redirect datagrams for the Host.");
    // Of 28 + 8 + 64 bytes, the quoted datagram is what counts, as without options.
    EXPECT_EQ(s.BytesReceived, 20 + 44);
}

TEST_F(EchoClient, ErrorsThatDoNotQuoteOurRequestAreIgnored)
{
    Sockets.Responder = [](const TNetBytes& Request) {
        TNetBytes otherProcess = Request;
        // Byte 5 is the high half of the identifier: 0x1234 becomes 0x1334.
        otherProcess[5] ^= 0x01;
        TNetBytes otherSequence = Request;
        // Byte 7 is the high half of the sequence number: 0x0DA1 becomes 0x0CA1, or 3233.
        otherSequence[7] ^= 0x01;
        TNetBytes notAnEcho = Request;
        // Identifier, number and stamp still match, so the type alone has to rule this quote out.
        notAnEcho[0] = 13;
        // The last error quotes 24 bytes: the 20-byte IP header and 4 of the request, which ends
        // before the identifier.
        return std::vector<TArrival>{
            {1, RouterError(3, 1, otherProcess), {}},
            {2, RouterError(3, 1, otherSequence), {}},
            {3, RouterError(3, 1, notAnEcho), {}},
            {4, craft::Ipv4(Router, Us, 254, craft::IcmpQuoting(11, 0, {}, craft::QuotedRequest(Request, 24))), {}},
        };
    };
    Client.Ping();
    EXPECT_EQ(Replies.at(0).ReplyStatusType, rsTimeOut);
    // One wait for each of the four arrivals and a last one that runs out.
    EXPECT_EQ(Sockets.Waits.size(), 5u);
}

TEST_F(EchoClient, MalformedOrUnknownDatagramsFailTheExchange)
{
    struct TCase {
        const char* Name;
        TNetBytes Datagram;
        const char* Message;
    };
    TNetBytes longOptions = craft::Ipv4(Target, Us, 57, TNetBytes(8, 0));
    longOptions[0] = 0x4F;  // claims 60 header bytes of 28
    // These end the exchange at once instead of being passed over: a type the client does not
    // handle, or lengths that do not fit together. In the last case 0x44 claims 4 words, 16 bytes,
    // below the 20 an IPv4 header needs.
    const std::vector<TCase> cases{
        {"router advertisement", craft::Ipv4(Router, Us, 1, TNetBytes{9, 0, 0, 0, 1, 30, 0, 0}),
         "Non-echo type response received"},
        {"ICMP header cut short", craft::Ipv4(Target, Us, 57, TNetBytes{0, 0, 0, 0}), "Not enough bytes received"},
        {"options longer than the datagram", longOptions, "Not enough bytes received"},
        {"header length below 20", TNetBytes{0x44, 0, 0, 12, 0, 0, 0, 0, 57, 1, 0, 0}, "Not enough bytes received"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Sockets.Responder = [&c](const TNetBytes&) { return std::vector<TArrival>{{10, c.Datagram, {}}}; };
        try {
            Client.Ping();
            // Unlike FAIL, this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const ENetIcmpException& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
    EXPECT_TRUE(Replies.empty());
    EXPECT_EQ(Client.SequenceNumber(), 3489 + 4);  // a failed exchange spends its number too
}

TEST_F(EchoClient, OnlyAnOversizeAnswerFailsWithMessageTooLong)
{
    Sockets.Responder = [](const TNetBytes& Request) {
        TNetBytes foreign = craft::EchoReply(Request);
        foreign[4] ^= 0xFF;  // another process's identifier
        foreign.resize(400, 0);
        return std::vector<TArrival>{{3, craft::Ipv4(Target, Us, 57, foreign), {}},
                                     {4, craft::Ipv4(Target, Us, 57, TNetBytes(300, 0)), {}},
                                     {9, ReplyFromTarget(Request), {}}};
    };
    Client.Ping();
    ASSERT_EQ(Replies.size(), 1u);
    EXPECT_EQ(Replies[0].ReplyStatusType, rsEcho) << "strays too long for the buffer do not end the wait";
    EXPECT_EQ(Replies[0].MsRoundTripTime, 9u);

    Answer([](const TNetBytes& Request) {
        TNetBytes padded = craft::EchoReply(Request);
        padded.resize(400, 0);
        return craft::Ipv4(Target, Us, 57, padded);
    });
    try {
        Client.Ping();
        FAIL() << "no error";
    } catch (const ENetSocketError& e) {
        EXPECT_EQ(e.LastError(), 10040);
        EXPECT_STREQ(e.what(), "Socket Error # 10040\r\nMessage too long.");
    }
    EXPECT_EQ(Sockets.Closed, 0);  // the failed exchange left its socket open
    Answer(ReplyFromTarget);
    Client.Ping();
    EXPECT_EQ(Sockets.Opened, 1);  // the next exchange used the socket left open
    EXPECT_EQ(Replies.at(1).SequenceId, 3491) << "the failed exchange spent 3490";
}

TEST_F(EchoClient, AnAnswerCarryingAnotherStampIsNotTheReply)
{
    // A late answer to an earlier request with the same number (reused by
    // SequenceID, or after the counter wrapped) carries that request's stamp.
    Sockets.Responder = [](const TNetBytes& Request) {
        TNetBytes earlier = craft::EchoReply(Request);
        // Byte 20 is the first of the stamp. Identifier and sequence number are left matching, so
        // the stamp alone tells the two requests apart.
        earlier[20] ^= 0x01;
        TNetBytes earlierQuoted = Request;
        earlierQuoted[20] ^= 0x01;
        return std::vector<TArrival>{{2, craft::Ipv4(Target, Us, 57, earlier), {}},
                                     {3, RouterError(3, 1, earlierQuoted), {}},
                                     {7, ReplyFromTarget(Request), {}}};
    };
    // The second argument is the sequence number. The 7 ms checked below are the third arrival's
    // delay and have nothing to do with it.
    Client.Ping("", 7);
    ASSERT_EQ(Replies.size(), 1u);
    EXPECT_EQ(Replies[0].ReplyStatusType, rsEcho);
    EXPECT_EQ(Replies[0].MsRoundTripTime, 7u);
}

TEST_F(EchoClient, SequenceIdSetsTheCounterWhichWrapsAfter65535)
{
    Answer(ReplyFromTarget);
    Client.Ping("", 7);
    EXPECT_EQ(Sockets.Sent[0][6], 7);
    EXPECT_EQ(Client.SequenceNumber(), 8);

    Client.Ping("", 65535);
    EXPECT_EQ(Replies.at(1).ReplyStatusType, rsEcho);
    EXPECT_EQ(Replies.at(1).SequenceId, 65535);
    Client.Ping();
    // The counter has 16 bits, so 0 follows 65535.
    EXPECT_EQ(Replies.at(2).SequenceId, 0);
}

TEST_F(EchoClient, PayloadIsSentAsLatin1AndNeverLengthensTheRequest)
{
    // No responder is set, so the first two pings end as timeouts; only the bytes sent matter
    // here.
    Client.Ping("AB\xC3\xA9\xE2\x82\xAC");  // A, B, e acute, euro sign
    const TNetBytes& request = Sockets.Sent.at(0);
    // The payload starts after header, zero bytes and stamp, at byte 24. The two UTF-8 bytes of
    // the accented letter become E9, the euro sign has no Latin-1 code and becomes one question
    // mark, and the rest stays zero.
    EXPECT_EQ(TNetBytes(request.begin() + 24, request.begin() + 29), (TNetBytes{'A', 'B', 0xE9, '?', 0}));
    // The payload adds the words 4142 and E93F to the DE0F of an empty request. With carries
    // folded in that is 0892, whose complement is F76D.
    EXPECT_EQ(request[2], 0xF7) << "the checksum covers the payload";
    EXPECT_EQ(request[3], 0x6D);

    Client.Ping(std::string(100, 'x'));
    EXPECT_EQ(Sockets.Sent.at(1).size(), 44u);
    // The text fills the 20 payload bytes and is cut there.
    EXPECT_EQ(Sockets.Sent.at(1).back(), 'x');

    Client.SetPacketSize(1);  // too small for header and stamp: those still go out
    Answer(ReplyFromTarget);
    Client.Ping("abc");
    // 8 + 12 + 4 bytes; none of "abc" is sent.
    EXPECT_EQ(Sockets.Sent.at(2).size(), 24u);
    EXPECT_EQ(Replies.at(2).ReplyStatusType, rsEcho);
}

TEST_F(EchoClient, OnlyAFailureBeforeTheRequestLeavesTheCounter)
{
    // The fake layer refuses any host with this ending, so Ping fails while resolving the name.
    Client.SetHost("no-such-host.invalid");
    try {
        Client.Ping();
        FAIL() << "no error";
    } catch (const ENetSocketError& e) {
        EXPECT_STREQ(e.what(), "Socket Error # 11001\r\nHost not found.");
    }
    EXPECT_TRUE(Sockets.Sent.empty());

    EXPECT_EQ(Client.SequenceNumber(), 3489) << "no request was composed";

    Client.SetHost(Target);
    // No responder is set, so the handler is called for a timeout, after the request was sent.
    // What it throws passes through Ping to the caller.
    Client.OnReply = [](TNetCustomIcmpClient&, const TReplyStatus&) { throw std::runtime_error("handler"); };
    EXPECT_THROW(Client.Ping(), std::runtime_error);
    EXPECT_EQ(Client.SequenceNumber(), 3490) << "the request went out: its number is spent";
}

TEST_F(EchoClient, IPVersionCannotChangeWhileTheSocketIsOpen)
{
    Answer([](const TNetBytes& Request) {
        TNetBytes padded = craft::EchoReply(Request);
        // An oversize answer that is otherwise ours is a way to make Ping fail with its socket
        // still open.
        padded.resize(400, 0);
        return craft::Ipv4(Target, Us, 57, padded);
    });
    EXPECT_THROW(Client.Ping(), ENetSocketError);  // leaves the socket open
    try {
        Client.SetIPVersion(Net_IPv6);
        FAIL() << "no error";
    } catch (const ENetException& e) {
        EXPECT_STREQ(e.what(), "Cannot change IPVersion when connected");
    }
    // Closing by hand is enough to allow the change; the client need not be made anew.
    Client.SocketHandle().CloseSocket();
    Client.SetIPVersion(Net_IPv6);
    EXPECT_EQ(Client.IPVersion(), Net_IPv6);
}

}  // namespace
}  // namespace harrowmark::icmp
