// Random datagrams through the echo client's classification, as a raw socket
// would hand them over. Every datagram must be classified or refused with the
// client's own error, never crash or read past what was received: the same
// bytes in a buffer of exactly their size (past its end is out of bounds) and
// in larger receive buffers filled past them with different bytes must give
// the same result.
//
// Input: a flags byte (bit 0: IPv6), the request in flight (identifier,
// sequence number, send stamp and the tick count now, most significant byte
// first), the hop limit the receive reported, then the datagram.

#include "icmp/EchoClassifier.h"
#include "icmp/NetIcmpException.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <tuple>

namespace {

using namespace harrowmark::icmp;

constexpr std::size_t PrefixLength = 1 + 2 + 2 + 4 + 4 + 1;

std::uint32_t BigEndian(std::span<const std::uint8_t> Bytes)
{
    std::uint32_t value = 0;
    for (const std::uint8_t byte : Bytes) value = (value << 8) | byte;
    return value;
}

// Everything a classification decides, for comparing two of them.
auto Outcome(bool Matched, const TReplyStatus& Status, const std::string& ReplyData, const std::string& Error)
{
    return std::make_tuple(Matched, Status.BytesReceived, Status.FromIpAddress, Status.ToIpAddress, Status.MsgType,
                           Status.MsgCode, Status.SequenceId, Status.MsRoundTripTime, Status.TimeToLive,
                           Status.ReplyStatusType, Status.Msg, Status.RedirectTo, ReplyData, Error);
}

auto Classify(bool IPv6, const TNetBytes& Buffer, std::size_t BytesRead, const harrowmark::platform::TPacketInfo& Info,
              const TEchoExchange& Exchange)
{
    TReplyStatus status;
    std::string replyData, error;
    bool matched = false;
    try {
        matched = IPv6 ? ClassifyIPv6Datagram(Buffer, BytesRead, Info, Exchange, status, replyData)
                       : ClassifyIPv4Datagram(Buffer, BytesRead, Exchange, status, replyData);
    } catch (const ENetIcmpException& e) {
        error = e.what();
    }
    return Outcome(matched, status, replyData, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    // A receive hands over at least one byte.
    if (Size <= PrefixLength) return 0;
    const std::span<const std::uint8_t> input(Data, Size);
    const bool ipv6 = (input[0] & 1) != 0;
    TEchoExchange exchange;
    exchange.Identifier = static_cast<std::uint16_t>(BigEndian(input.subspan(1, 2)));
    exchange.Sequence = static_cast<std::uint16_t>(BigEndian(input.subspan(3, 2)));
    exchange.SendStamp = BigEndian(input.subspan(5, 4));
    exchange.Now = BigEndian(input.subspan(9, 4));
    harrowmark::platform::TPacketInfo info;
    info.SourceIP = "fe80::1";
    info.DestIP = "fe80::2";
    info.TTL = input[13];
    const std::span<const std::uint8_t> datagram = input.subspan(PrefixLength);

    const TNetBytes exact(datagram.begin(), datagram.end());
    const auto outcome = Classify(ipv6, exact, exact.size(), info, exchange);
    for (const std::uint8_t fill : {0x00, 0xFF}) {
        TNetBytes padded(exact.size() + 128, fill);
        std::copy(exact.begin(), exact.end(), padded.begin());
        if (Classify(ipv6, padded, exact.size(), info, exchange) != outcome) __builtin_trap();
    }
    return 0;
}
