// The UDP and HTTP(S) probes against real peers the tests start on
// 127.0.0.1: every outcome class, with the word, the class, the sender and
// the refusal as the controller gets them, and the DNS question and answer
// checked byte by byte.

#include "ProbePeers.h"
#include "app/core/DnsQuery.h"
#include "app/core/UdpProbeClient.h"
#include "app/runtime/HttpProbeClient.h"
#include "db/engine/file/FileTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace harrowmark::app::test {
namespace {

using icmp::TReplyStatus;
using icmp::TReplyStatusTypes;

// Qt keeps a reference to Argc and a pointer to Argv, so both must live as long as the application
// object. As statics built before App they are destroyed after it. An application that already
// exists is used as it is, because Qt allows one at a time.
void NeedApplication()
{
    if (QCoreApplication::instance()) return;
    static int Argc = 1;
    static char Name[] = "app_tests";
    static char* Argv[] = {Name, nullptr};
    static QCoreApplication App(Argc, Argv);
}

// One Ping of Client to Target, its record as OnReply had it.
TReplyStatus Probe(TPortProbeClient& Client, const std::string& Target, std::int32_t TimeoutMs = 3000)
{
    TReplyStatus Seen;
    int Replies = 0;
    // The handler writes to locals of this call, so the one reply must arrive before Ping returns.
    // The count is checked straight after Ping: no reply, or a second one, fails the test. The
    // next Probe on the same client puts its own handler in place of this one.
    Client.OnReply = [&](TEchoClient&, const TReplyStatus& Status) {
        Seen = Status;
        ++Replies;
    };
    Client.SetHost(Target);
    Client.SetReceiveTimeout(TimeoutMs);
    Client.Ping("", 0);
    EXPECT_EQ(Replies, 1) << Target;
    return Seen;
}

struct TExpected {
    const char* Word;
    TReplyStatusTypes Type;
    const char* From;
    bool Refused;
};

void ExpectOutcome(const TReplyStatus& Status, const TExpected& Expected, const std::string& Target)
{
    EXPECT_EQ(Status.ProbeWord, Expected.Word) << Target << ": " << Status.Msg;
    EXPECT_EQ(Status.ReplyStatusType, Expected.Type) << Target;
    EXPECT_EQ(Status.FromIpAddress, Expected.From) << Target;
    EXPECT_EQ(Status.Refused, Expected.Refused) << Target;
}

TEST(DnsQuery, TheQuestionIsWellFormedAndOnlyItsOwnAnswerCounts)
{
    const std::string Query = DnsQuery(0xBEEF);
    // The length 17 has to be given because the literal holds zero bytes: built from the bare
    // literal, the string would end after \xBE\xEF. The 17 bytes are the 12 of a DNS header and a
    // 5-byte question: an empty name, type 2 and class 1.
    EXPECT_EQ(Query, std::string("\xBE\xEF\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x01", 17));
    std::string Answer = Query;
    Answer[2] = '\x84';  // a response, authoritative
    Answer[3] = '\x05';  // refused: still the server's answer
    using platform::TUdpDatagram;
    EXPECT_EQ(JudgeDnsAnswer(Answer, 0xBEEF), TUdpDatagram::Answer);
    // An identifier that is off by one bit makes a well-formed response Stale rather than Garbage.
    // TUdpPeer sends the same kind of datagram in its StaleThenAnswer mode.
    EXPECT_EQ(JudgeDnsAnswer(Answer, 0xBEEE), TUdpDatagram::Stale);
    EXPECT_EQ(JudgeDnsAnswer(Query, 0xBEEF), TUdpDatagram::Garbage) << "a query is no answer";
    // Eleven bytes are one short of the DNS header, so the matching identifier at the front does
    // not help.
    EXPECT_EQ(JudgeDnsAnswer(Answer.substr(0, 11), 0xBEEF), TUdpDatagram::Garbage);
    // The value is 0xA8: the response bit stays set and the identifier still matches, so the
    // opcode, 0 in the query, is what has to cause the rejection.
    Answer[2] = static_cast<char>(0x80 | (5 << 3));  // another opcode
    EXPECT_EQ(JudgeDnsAnswer(Answer, 0xBEEF), TUdpDatagram::Garbage);
}

TEST(UdpProbe, EachOutcomeClassFromARealResponder)
{
    TUdpPeer Answers(TUdpPeer::TMode::Answer), Stale(TUdpPeer::TMode::StaleThenAnswer),
        Garbage(TUdpPeer::TMode::Garbage), Silent(TUdpPeer::TMode::Silent);
    const std::string Host = "udp://127.0.0.1:";
    const struct {
        std::string Target;
        TExpected Expected;
    } Cases[] = {
        {Host + std::to_string(Answers.Port()), {"UdpReply", TReplyStatusTypes::rsEcho, "127.0.0.1", false}},
        {Host + std::to_string(Stale.Port()), {"UdpReply", TReplyStatusTypes::rsEcho, "127.0.0.1", false}},
        {Host + std::to_string(Garbage.Port()), {"UdpBadReply", TReplyStatusTypes::rsError, "127.0.0.1", false}},
        {Host + std::to_string(Silent.Port()), {"UdpTimeOut", TReplyStatusTypes::rsTimeOut, "0.0.0.0", false}},
        {Host + std::to_string(FreePort()),
         {"UdpRefused", TReplyStatusTypes::rsErrorUnreachable, "127.0.0.1", true}},
    };
    TUdpProbeClient Client;
    for (const auto& C : Cases) {
        // A bad datagram does not end the wait, as a proper answer could still follow, so garbage
        // takes the whole timeout just as silence does. Those two get 300 ms to keep the test
        // short; the others end on their answer or refusal and get 5 s of slack.
        const bool Waits = std::string(C.Expected.Word) == "UdpTimeOut" || std::string(C.Expected.Word) == "UdpBadReply";
        const TReplyStatus Status = Probe(Client, C.Target, Waits ? 300 : 5000);
        ExpectOutcome(Status, C.Expected, C.Target);
        // The peer changes one bit of the query and sends it back at the same length, hence the 17
        // bytes of the question.
        if (Status.ReplyStatusType == TReplyStatusTypes::rsEcho) {
            EXPECT_EQ(Status.BytesReceived, 17) << "the question echoed back";
        }
        if (Waits) {
            EXPECT_GE(Status.MsRoundTripTime, 300u) << "the whole timeout waited: " << C.Target;
        }
    }
    EXPECT_THROW(Probe(Client, "udp://127.0.0.1:0"), EProbeTargetError);
}

// GoogleTest builds a new fixture for each test, so certificates added to Client in one test are
// not trusted in another. Client is constructed before SetUp runs, and therefore possibly before
// the application object exists.
class HttpProbe : public ::testing::Test {
protected:
    void SetUp() override { NeedApplication(); }
    THttpProbeClient Client;
};

TEST_F(HttpProbe, StatusesRefusalsSilenceSlownessAndGarbageFromARealServer)
{
    THttpPeer Ok(200), Moved(301), Down(503), Garbage(0), Silent(-1), Slow(200, 400);
    const auto Url = [](std::uint16_t Port) { return "http://127.0.0.1:" + std::to_string(Port) + "/health"; };
    // A 301 counts as a reply in its own right, whereas a 503 is an error although the server did
    // answer.
    const struct {
        std::string Target;
        TExpected Expected;
    } Cases[] = {
        {Url(Ok.Port()), {"Http200", TReplyStatusTypes::rsEcho, "127.0.0.1", false}},
        {Url(Moved.Port()), {"Http301", TReplyStatusTypes::rsEcho, "127.0.0.1", false}},
        {Url(Down.Port()), {"Http503", TReplyStatusTypes::rsError, "127.0.0.1", false}},
        {Url(Garbage.Port()), {"HttpBadReply", TReplyStatusTypes::rsError, "127.0.0.1", false}},
        {Url(Silent.Port()), {"HttpTimeOut", TReplyStatusTypes::rsTimeOut, "0.0.0.0", false}},
        {Url(FreePort()), {"HttpRefused", TReplyStatusTypes::rsErrorUnreachable, "127.0.0.1", true}},
    };
    for (const auto& C : Cases) {
        // The silent peer accepts the connection and holds it open, so nothing but the timeout can
        // end this probe.
        const bool Silence = std::string(C.Expected.Word) == "HttpTimeOut";
        const TReplyStatus Status = Probe(Client, C.Target, Silence ? 300 : 10000);
        ExpectOutcome(Status, C.Expected, C.Target);
        if (Silence) {
            EXPECT_GE(Status.MsRoundTripTime, 300u);
        }
    }
    // The connection is made at once and the peer then sleeps 400 ms before it answers. A time
    // taken at the connection would fall far short of the 400 checked below.
    const TReplyStatus Late = Probe(Client, Url(Slow.Port()), 10000);
    ExpectOutcome(Late, {"Http200", TReplyStatusTypes::rsEcho, "127.0.0.1", false}, "slow");
    EXPECT_GE(Late.MsRoundTripTime, 400u) << "timed to the answer, not to the connection";
}

TEST_F(HttpProbe, ACertificateThatDoesNotVerifyIsAFailureNotAReply)
{
    // Declared before the servers, the folder is destroyed after them, so it outlasts the
    // processes that were given its files.
    cairn::testing::TTempFolder Folder;
    const TTestCertificates Made = MakeTestCertificates(Folder.Path());
    if (Made.Folder.empty()) GTEST_SKIP() << "the openssl tool made no certificates";
    TTlsPeer Good(Made.Good, Made.GoodKey), WrongName(Made.WrongName, Made.WrongNameKey);
    ASSERT_TRUE(Good.Ready() && WrongName.Ready()) << "openssl s_server did not start";
    const std::string GoodUrl = "https://127.0.0.1:" + std::to_string(Good.Port()) + "/";
    const std::string WrongUrl = "https://127.0.0.1:" + std::to_string(WrongName.Port()) + "/";

    // This probe has to come before AddTrustedCertificates: the same client and server give
    // HttpBadCert now and Http200 afterwards, which leaves trust in the authority as the only
    // difference.
    const TReplyStatus Unknown = Probe(Client, GoodUrl, 10000);
    ExpectOutcome(Unknown, {"HttpBadCert", TReplyStatusTypes::rsErrorSecurityFailure, "127.0.0.1", false}, GoodUrl);
    EXPECT_FALSE(Unknown.Msg.empty()) << "the reason is given";

    const auto Authority = QSslCertificate::fromPath(QString::fromStdString(Made.Authority));
    // An unreadable or wrong path gives an empty list. Stopping here keeps that from showing up
    // later as a puzzling HttpBadCert.
    ASSERT_EQ(Authority.size(), 1);
    Client.AddTrustedCertificates(Authority);
    ExpectOutcome(Probe(Client, GoodUrl, 10000), {"Http200", TReplyStatusTypes::rsEcho, "127.0.0.1", false}, GoodUrl);
    // The same authority signed this certificate and is trusted by now, so the name is all that is
    // left to fail. The text check below tells this failure from an unknown authority, which has
    // the same word and class.
    const TReplyStatus Name = Probe(Client, WrongUrl, 10000);
    ExpectOutcome(Name, {"HttpBadCert", TReplyStatusTypes::rsErrorSecurityFailure, "127.0.0.1", false}, WrongUrl);
    EXPECT_NE(Name.Msg.find("host name"), std::string::npos) << Name.Msg;
}

}  // namespace
}  // namespace harrowmark::app::test
