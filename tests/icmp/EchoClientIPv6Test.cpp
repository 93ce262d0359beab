#include "FakeSockets.h"
#include "icmp/NetIcmpClient.h"
#include "icmp/NetStruct.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace harrowmark::icmp {
namespace {

using namespace testing;
using enum TReplyStatusTypes;

const platform::TPacketInfo FromTarget{"2001:db8::7", 0, "2001:db8::4", 2, 61};
const platform::TPacketInfo FromRouter{"2001:db8::1", 0, "2001:db8::4", 2, 255};

class EchoClientIPv6 : public ::testing::Test {
protected:
    // Declared in order of use: Sockets is built on Clock, and Client on both.
    TFakeClock Clock;
    TFakeSocketLayer Sockets{Clock};
    TNetIcmpClient Client{Sockets, Clock};

    void SetUp() override
    {
        Client.SetHost("2001:db8::7");
        Client.SetIPVersion(Net_IPv6);
        Client.SetPacketSize(32);
        Client.SetReceiveTimeout(1000);
    }

    void Answer(std::function<TNetBytes(const TNetBytes&)> Make, const platform::TPacketInfo& Info)
    {
        Sockets.Responder = [Make, Info](const TNetBytes& Request) {
            return std::vector<TArrival>{{0, Request, FromTarget}, {17, Make(Request), Info}};
        };
    }

    // An ICMPv6 error quoting our request behind a 40-byte IPv6 header.
    static TNetBytes Error(std::uint8_t Type, std::uint8_t Code, std::array<std::uint8_t, 4> Word,
                           const TNetBytes& Request)
    {
        TNetBytes quoted(40 + Request.size(), 0);
        quoted[0] = 0x60;
        quoted[6] = 58;
        std::copy(Request.begin(), Request.end(), quoted.begin() + 40);
        return testing::craft::IcmpQuoting(Type, Code, Word, quoted);
    }
};

TEST_F(EchoClientIPv6, EchoReplyTakesAddressesAndHopLimitFromTheReceive)
{
    Answer([](const TNetBytes& Request) {
        TNetBytes reply = Request;
        reply[0] = 129;
        return reply;
    },
           FromTarget);
    Client.Ping();

    const TNetBytes& request = Sockets.Sent.at(0);
    ASSERT_EQ(request.size(), 44u);
    EXPECT_EQ(TNetBytes(request.begin(), request.begin() + 8), (TNetBytes{128, 0, 0, 0, 0x34, 0x12, 0xA1, 0x0D}));
    EXPECT_EQ(PeekUInt32(request, 8), 0xFFFFF000u);

    const TReplyStatus& s = Client.ReplyStatus();
    EXPECT_EQ(s.ReplyStatusType, rsEcho);
    EXPECT_EQ(s.BytesReceived, 32);
    EXPECT_EQ(s.MsRoundTripTime, 17u);
    EXPECT_EQ(s.FromIpAddress, "2001:db8::7");
    EXPECT_EQ(s.ToIpAddress, "2001:db8::4");
    EXPECT_EQ(s.TimeToLive, 61);
    EXPECT_EQ(s.Msg, "Echo");
}

TEST_F(EchoClientIPv6, ErrorsQuotingOurRequestAreClassifiedWithTheirTexts)
{
    struct TCase {
        std::uint8_t Type, Code;
        std::array<std::uint8_t, 4> Word;
        TReplyStatusTypes Expected;
        const char* Msg;
    };
    for (const TCase& c : {TCase{1, 3, {}, rsErrorUnreachable, "host unreachable;"},
                           TCase{2, 0, {0, 0, 5, 0}, rsErrorPacketTooBig, "Packet Too Big (MTU = 1280)"},
                           TCase{3, 0, {}, rsErrorTTLExceeded, "hop limit exceeded in transit"},
                           TCase{4, 1, {0, 0, 0, 40}, rsErrorParameter, "unrecognized Next Header type encountered (offset 40)"}}) {
        SCOPED_TRACE(c.Msg);
        Answer([&c](const TNetBytes& Request) { return Error(c.Type, c.Code, c.Word, Request); }, FromRouter);
        Client.Ping();
        const TReplyStatus& s = Client.ReplyStatus();
        EXPECT_EQ(s.ReplyStatusType, c.Expected);
        EXPECT_EQ(s.Msg, c.Msg);
        EXPECT_EQ(s.FromIpAddress, "2001:db8::1");
        EXPECT_EQ(s.SequenceId, static_cast<std::uint16_t>(Client.SequenceNumber() - 1));
        EXPECT_EQ(s.MsRoundTripTime, 17u);
    }
}

TEST_F(EchoClientIPv6, OtherMessagesAreNotTheReplyAndATimeoutHasNoAddress)
{
    Answer([](const TNetBytes&) { return TNetBytes{135, 0, 0, 0, 0, 0, 0, 0}; }, FromRouter);  // neighbour solicitation
    Client.Ping();
    const TReplyStatus& s = Client.ReplyStatus();
    EXPECT_EQ(s.ReplyStatusType, rsTimeOut);
    EXPECT_EQ(s.FromIpAddress, "::0");
    EXPECT_EQ(s.ToIpAddress, "::0");

    // Three bytes cannot hold an ICMPv6 header. That ends the exchange with an exception, where a
    // complete message of another type is only passed over.
    Sockets.Responder = [](const TNetBytes&) { return std::vector<TArrival>{{1, TNetBytes{129, 0, 0}, FromTarget}}; };
    EXPECT_THROW(Client.Ping(), ENetIcmpException);
}

}  // namespace
}  // namespace harrowmark::icmp
