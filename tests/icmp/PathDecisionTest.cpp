// The pure decisions of the path view: which probe a datagram answers, the
// figures of a hop, the rate-limiting rule and route changes.
#include "icmp/HopStatistics.h"
#include "icmp/PathAnswer.h"
#include "icmp/PathRules.h"
#include "icmp/RouteTracker.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace harrowmark::icmp {
namespace {

// The identifier that marks a probe as ours; Id + 1 and Id ^ 1 below play somebody else's.
constexpr std::uint16_t Id = 0x1234;

// An IPv4 header without options: protocol, source 10.0.0.<Source>.
TNetBytes IPv4Header(std::uint8_t Protocol, std::uint8_t Source)
{
    // 0x45 means version 4 and a header of five words, 20 bytes. The total length and the checksum
    // stay zero, so a match cannot depend on them.
    return {0x45, 0, 0, 0, 0, 0, 0, 0, 64, Protocol, 0, 0, 10, 0, 0, Source, 10, 0, 9, 1};
}

// Eight bytes of an echo message, identifier and sequence least significant first.
TNetBytes Echo(std::uint8_t Type, std::uint16_t Identifier, std::uint16_t Sequence)
{
    // Identifier 0x1234 becomes the bytes 0x34 and 0x12, and sequence 77 becomes 77 and 0.
    return {Type, 0, 0, 0, static_cast<std::uint8_t>(Identifier), static_cast<std::uint8_t>(Identifier >> 8),
            static_cast<std::uint8_t>(Sequence), static_cast<std::uint8_t>(Sequence >> 8)};
}

TNetBytes Join(std::initializer_list<TNetBytes> Parts)
{
    TNetBytes out;
    for (const TNetBytes& part : Parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// An ICMP error of Type quoting an echo request.
TNetBytes IPv4Error(std::uint8_t Type, std::uint16_t Identifier, std::uint16_t Sequence, std::uint8_t QuotedProtocol = 1)
{
    return Join({IPv4Header(1, 7), {Type, 0, 0, 0, 0, 0, 0, 0}, IPv4Header(QuotedProtocol, 2), Echo(8, Identifier, Sequence)});
}

TEST(PathAnswerIPv4, TellsEachAnswerOfOurProbesAndNothingElse)
{
    struct TCase {
        const char* What;
        TNetBytes Datagram;
        std::optional<TPathAnswerKind> Kind;
    };
    // Each refused case differs from an accepted one in a single point: the identifier, the ICMP
    // type, or the protocol of the outer or the quoted header.
    const TCase cases[] = {
        {"time exceeded quoting our probe", IPv4Error(11, Id, 77), TPathAnswerKind::TimeExceeded},
        {"unreachable quoting our probe", IPv4Error(3, Id, 77), TPathAnswerKind::Unreachable},
        {"echo reply to our probe", Join({IPv4Header(1, 7), Echo(0, Id, 77)}), TPathAnswerKind::EchoReply},
        {"the echo client's reply", Join({IPv4Header(1, 7), Echo(0, Id + 1, 77)}), std::nullopt},
        {"time exceeded for another identifier", IPv4Error(11, Id + 1, 77), std::nullopt},
        {"time exceeded quoting a UDP datagram", IPv4Error(11, Id, 77, 17), std::nullopt},
        {"our own request seen on a raw socket", Join({IPv4Header(1, 7), Echo(8, Id, 77)}), std::nullopt},
        {"redirect", IPv4Error(5, Id, 77), std::nullopt},
        {"not ICMP", Join({IPv4Header(17, 7), Echo(0, Id, 77)}), std::nullopt},
    };
    for (const TCase& c : cases) {
        const auto answer = MatchPathAnswerIPv4(c.Datagram, c.Datagram.size(), Id);
        ASSERT_EQ(answer.has_value(), c.Kind.has_value()) << c.What;
        // The assertion has made both sides agree, so from here on c.Kind holds a value.
        if (!answer) continue;
        EXPECT_EQ(answer->Kind, *c.Kind) << c.What;
        EXPECT_EQ(answer->Sequence, 77) << c.What;
        EXPECT_EQ(answer->From, "10.0.0.7") << c.What;
    }
}

TEST(PathAnswerIPv4, CutQuotesAndHeadersAreNoAnswerAtEveryLength)
{
    const TNetBytes datagram = IPv4Error(11, Id, 5);
    // Only the length passed in shrinks, from 0 to 55, while the buffer keeps its 56 bytes. A
    // matcher that went by the buffer's own size would find an answer and fail here.
    for (std::size_t length = 0; length < datagram.size(); ++length) {
        EXPECT_FALSE(MatchPathAnswerIPv4(datagram, length, Id)) << length;
    }
    TNetBytes options = datagram;
    // A header of 24 bytes puts the ICMP type at byte 24, a zero, which reads as an echo reply.
    // Its identifier would then be bytes 28 and 29, the 0x45 and 0 that begin the quoted header,
    // and not Id.
    options[0] = 0x46;  // an options word the datagram does not have: the quote moves
    EXPECT_FALSE(MatchPathAnswerIPv4(options, options.size(), Id));
    TNetBytes badLength = datagram;
    // A header length of four words is 16 bytes, below the 20 an IPv4 header needs.
    badLength[0] = 0x44;
    EXPECT_FALSE(MatchPathAnswerIPv4(badLength, badLength.size(), Id));
}

TEST(PathAnswerIPv6, TellsEachAnswerOfOurProbesAndNothingElse)
{
    // The quoted IPv6 header is 40 bytes long; byte 6 names what follows it, 58 for ICMPv6 and 17
    // for UDP.
    TNetBytes quoted(40, 0);
    quoted[0] = 0x60;
    quoted[6] = 58;
    TNetBytes udpQuoted = quoted;
    udpQuoted[6] = 17;
    struct TCase {
        const char* What;
        TNetBytes Datagram;
        std::optional<TPathAnswerKind> Kind;
    };
    // These datagrams begin at the ICMPv6 message, with no IPv6 header before it. The cut quote
    // ends after four bytes of the echo message, just before its identifier.
    const TCase cases[] = {
        {"time exceeded", Join({{3, 0, 0, 0, 0, 0, 0, 0}, quoted, Echo(128, Id, 9)}), TPathAnswerKind::TimeExceeded},
        {"unreachable", Join({{1, 4, 0, 0, 0, 0, 0, 0}, quoted, Echo(128, Id, 9)}), TPathAnswerKind::Unreachable},
        {"echo reply", Echo(129, Id, 9), TPathAnswerKind::EchoReply},
        {"other identifier", Echo(129, Id ^ 1, 9), std::nullopt},
        {"quoting UDP", Join({{3, 0, 0, 0, 0, 0, 0, 0}, udpQuoted, Echo(128, Id, 9)}), std::nullopt},
        {"cut quote", Join({{3, 0, 0, 0, 0, 0, 0, 0}, quoted, {128, 0, 0, 0}}), std::nullopt},
        {"echo request", Echo(128, Id, 9), std::nullopt},
    };
    for (const TCase& c : cases) {
        // With no outer header to read a source from, the sender's address is passed in and has to
        // come back unchanged.
        const auto answer = MatchPathAnswerIPv6(c.Datagram, c.Datagram.size(), "fd00::7", Id);
        ASSERT_EQ(answer.has_value(), c.Kind.has_value()) << c.What;
        if (!answer) continue;
        EXPECT_EQ(answer->Kind, *c.Kind) << c.What;
        EXPECT_EQ(answer->Sequence, 9) << c.What;
        EXPECT_EQ(answer->From, "fd00::7") << c.What;
    }
}

// A hop with Sent probes of which the round-trip times answered.
THopStatistics Hop(std::uint32_t Sent, std::initializer_list<std::int64_t> Answers)
{
    THopStatistics hop;
    for (std::uint32_t i = 0; i < Sent; ++i) hop.ProbeSent();
    for (const std::int64_t us : Answers) hop.Answered(us);
    return hop;
}

TEST(HopStatistics, FiguresOfTheAnswers)
{
    // Four answers to five probes are 20 percent loss, and 2400 / 4 gives the mean of 600. Jitter
    // is the mean step between neighbouring answers: 600, 300 and 400 make 1300, and a third of
    // that is 433 in whole microseconds.
    const THopStatistics hop = Hop(5, {400, 1000, 700, 300});
    EXPECT_EQ(hop.Sent(), 5u);
    EXPECT_EQ(hop.Received(), 4u);
    EXPECT_DOUBLE_EQ(hop.LossPercent(), 20.0);
    EXPECT_EQ(hop.LastUs(), 300);
    EXPECT_EQ(hop.MinUs(), 300);
    EXPECT_EQ(hop.MaxUs(), 1000);
    EXPECT_EQ(hop.MeanUs(), 600);
    EXPECT_EQ(hop.JitterUs(), (600 + 300 + 400) / 3);

    // Without answers there is nothing to divide by, so mean and jitter are 0. A hop that was sent
    // no probes has no loss, and a single answer has no neighbour to differ from.
    const THopStatistics silent = Hop(3, {});
    EXPECT_DOUBLE_EQ(silent.LossPercent(), 100.0);
    EXPECT_EQ(silent.MeanUs(), 0);
    EXPECT_EQ(silent.JitterUs(), 0);
    EXPECT_DOUBLE_EQ(THopStatistics().LossPercent(), 0.0);
    EXPECT_EQ(Hop(1, {250}).JitterUs(), 0);
}

// A probe answered further on has passed the hops before it, so a hop that loses more than a later
// one is dropping answers and not traffic. In the second case 2 of 4 answers are 50 percent loss
// against 0 at the host, which is limiting; in the third, 50 against 50 is real loss.
TEST(PathRules, LossThatDoesNotContinueIsRateLimiting)
{
    struct TCase {
        const char* What;
        std::vector<THopStatistics> Hops;
        std::vector<bool> Limited;
    };
    const TCase cases[] = {
        {"no loss", {Hop(4, {1, 1, 1, 1}), Hop(4, {1, 1, 1, 1})}, {false, false}},
        {"loss at a middle hop only", {Hop(4, {1, 1, 1, 1}), Hop(4, {1, 1}), Hop(4, {1, 1, 1, 1})}, {false, true, false}},
        {"loss continuing to the host", {Hop(4, {1, 1, 1, 1}), Hop(4, {1, 1}), Hop(4, {1, 1})}, {false, false, false}},
        {"loss growing on the way", {Hop(4, {1, 1, 1}), Hop(4, {1, 1})}, {false, false}},
        {"the last hop's loss", {Hop(4, {1, 1, 1, 1}), Hop(4, {1})}, {false, false}},
        {"a silent hop in between stays silent, not limited", {Hop(4, {1}), Hop(4, {}), Hop(4, {1, 1, 1, 1})}, {true, false, false}},
        {"nothing beyond answers", {Hop(4, {1, 1}), Hop(4, {}), Hop(4, {})}, {false, false, false}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(RateLimitedHops(c.Hops), c.Limited) << c.What;
    }
}

using TAnswers = std::vector<std::optional<std::string>>;

TEST(RouteTracker, OnlyAnotherAnsweringHopIsAChange)
{
    struct TStep {
        TPathRound Round;
        bool Change;
    };
    struct TCase {
        const char* What;
        std::vector<TStep> Steps;
    };
    // The host's position in the round, counted from 0, so the third entry.
    const std::optional<std::size_t> at2 = 2;
    // The first round has no route to be compared with, so every case starts without a change. A
    // change is reported once: after "c" has replaced "b", the same round again is no change. In
    // "route shorter" the host moves from position 2 to 1, where "b" used to answer.
    const TCase cases[] = {
        {"same route again", {{{{"a", "b", "h"}, at2}, false}, {{{"a", "b", "h"}, at2}, false}}},
        {"a hop silent in one round", {{{{"a", "b", "h"}, at2}, false}, {{{"a", std::nullopt, "h"}, at2}, false}}},
        {"a gap filled later", {{{{"a", std::nullopt, "h"}, at2}, false}, {{{"a", "b", "h"}, at2}, false}}},
        {"the host lost once", {{{{"a", "b", "h"}, at2}, false}, {{{"a", "b", std::nullopt}, std::nullopt}, false}}},
        {"another router", {{{{"a", "b", "h"}, at2}, false}, {{{"a", "c", "h"}, at2}, true}, {{{"a", "c", "h"}, at2}, false}}},
        {"route shorter", {{{{"a", "b", "h"}, at2}, false}, {{{"a", "h", "h"}, std::size_t{1}}, true}}},
        {"route longer", {{{{"a", "h"}, std::size_t{1}}, false}, {{{"a", "b", "h"}, at2}, true}}},
    };
    for (const TCase& c : cases) {
        // The tracker carries its route from round to round, so each case needs a fresh one.
        TRouteTracker tracker;
        for (std::size_t i = 0; i < c.Steps.size(); ++i) {
            EXPECT_EQ(tracker.Observe(c.Steps[i].Round).has_value(), c.Steps[i].Change) << c.What << " step " << i;
        }
    }
}

TEST(RouteTracker, ChangeNamesBothRoutesUpToTheHost)
{
    TRouteTracker tracker;
    // The entry after position 2 is beyond the host and must not become part of the route.
    tracker.Observe({{"a", std::nullopt, "h", "h"}, std::size_t{2}});
    const auto change = tracker.Observe({{"a", "c", "h"}, std::size_t{2}});
    EXPECT_FALSE(change);  // a gap filled
    const auto swapped = tracker.Observe({{"a", "d", "h"}, std::size_t{2}});
    ASSERT_TRUE(swapped);
    // The earlier route includes "c", which shows that filling the gap was remembered although it
    // was not reported.
    EXPECT_EQ(swapped->Before, (std::vector<std::string>{"a", "c", "h"}));
    EXPECT_EQ(swapped->After, (std::vector<std::string>{"a", "d", "h"}));
    EXPECT_EQ(tracker.Route(), swapped->After);
}

}  // namespace
}  // namespace harrowmark::icmp
