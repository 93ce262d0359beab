// The classification on its own, with datagrams in buffers of exactly their
// size, as short as the checks allow.

#include "icmp/EchoClassifier.h"
#include "icmp/NetIcmpException.h"

#include <gtest/gtest.h>

#include <optional>

namespace harrowmark::icmp {
namespace {

constexpr std::uint16_t Identifier = 0x1234;
constexpr std::uint32_t Stamp = 0x01020304;

// An IPv4 header of HeaderLength bytes, then the ICMP message's first eight
// bytes (our identifier and sequence 7), then Rest.
TNetBytes Datagram(std::uint8_t Type, std::size_t HeaderLength, const TNetBytes& Rest = {})
{
    TNetBytes bytes(HeaderLength, 0);
    bytes[0] = static_cast<std::uint8_t>(0x40 | HeaderLength / 4);
    bytes[9] = 1;
    const TNetBytes icmp{Type, 0, 0, 0, 0x34, 0x12, 7, 0};
    bytes.insert(bytes.end(), icmp.begin(), icmp.end());
    bytes.insert(bytes.end(), Rest.begin(), Rest.end());
    return bytes;
}

// Twelve zero bytes and our send stamp, as our request carries them.
TNetBytes StampedData()
{
    return {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x03, 0x02, 0x01};
}

struct TCase {
    const char* Name;
    TNetBytes Bytes;
    std::optional<TReplyStatusTypes> Type;  // none: "Not enough bytes received"
    bool Matched;
};

TEST(EchoClassifier, DatagramsAsShortAsTheirHeadersAreClassifiedFromWhatWasReceived)
{
    using enum TReplyStatusTypes;
    TNetBytes cut = Datagram(0, 20);
    cut.pop_back();
    const TCase cases[] = {
        {"echo reply without data", Datagram(0, 20), rsEcho, false},
        {"echo reply ending with its stamp", Datagram(0, 20, StampedData()), rsEcho, true},
        {"unreachable without a quote", Datagram(3, 20), rsErrorUnreachable, false},
        {"unreachable after header options", Datagram(3, 24), rsErrorUnreachable, false},
        {"time exceeded after the longest header", Datagram(11, 60), rsErrorTTLExceeded, false},
        {"one byte short", cut, std::nullopt, false},
    };
    const TEchoExchange exchange{Identifier, 7, Stamp, Stamp + 5};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TReplyStatus status;
        std::string data;
        if (!c.Type) {
            EXPECT_THROW(ClassifyIPv4Datagram(c.Bytes, c.Bytes.size(), exchange, status, data), ENetIcmpException);
            continue;
        }
        EXPECT_EQ(ClassifyIPv4Datagram(c.Bytes, c.Bytes.size(), exchange, status, data), c.Matched);
        EXPECT_EQ(status.ReplyStatusType, *c.Type);
    }
}

TEST(EchoClassifier, BytesPastWhatWasReceivedAreNotPartOfTheDatagram)
{
    // The buffer holds our stamp, but the datagram ends before it.
    TNetBytes buffer = Datagram(0, 20, StampedData());
    const std::size_t received = buffer.size() - 4;
    TReplyStatus status;
    std::string data;
    EXPECT_FALSE(ClassifyIPv4Datagram(buffer, received, {Identifier, 7, Stamp, Stamp}, status, data));
    EXPECT_EQ(data, "");  // the data follow the stamp
}

}  // namespace
}  // namespace harrowmark::icmp
