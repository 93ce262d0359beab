#pragma once
// The outcome of one echo exchange, as the echo client hands it to OnReply.

#include <cstdint>
#include <string>

namespace harrowmark::icmp {

// Outcome classes; the ordinals 0 to 19 are fixed.
enum class TReplyStatusTypes : std::uint8_t {
    rsEcho,
    rsError,
    rsTimeOut,
    rsErrorUnreachable,
    rsErrorTTLExceeded,
    rsErrorPacketTooBig,
    rsErrorParameter,
    rsErrorDatagramConversion,
    rsErrorSecurityFailure,
    rsSourceQuench,
    rsRedirect,
    rsTimeStamp,
    rsInfoRequest,
    rsAddressMaskRequest,
    rsTraceRoute,
    rsMobileHostReg,
    rsMobileHostRedir,
    rsIPv6WhereAreYou,
    rsIPv6IAmHere,
    rsSKIP,
};

// One record per client, reused for every exchange: fields an exchange does
// not set keep their earlier values. Texts are UTF-8.
struct TReplyStatus {
    std::int32_t BytesReceived = 0;     // data bytes of the matched reply; 0 after a timeout
    std::string FromIpAddress;          // sender of the matched datagram; "0.0.0.0" after a timeout
    std::string ToIpAddress;            // its destination (this machine); "0.0.0.0" after a timeout
    std::uint8_t MsgType = 0;           // ICMP type of the matched message
    std::uint8_t MsgCode = 0;           // ICMP code of the matched message
    std::uint16_t SequenceId = 0;       // sequence number of the matched message
    std::uint32_t MsRoundTripTime = 0;  // ms; after a timeout the time waited
    // The same time in microseconds, from the kernel's receive stamp where
    // the socket gives one; 0 where the exchange measured none.
    std::int64_t UsRoundTripTime = 0;
    std::uint8_t TimeToLive = 0;  // TTL (hop limit) of the matched datagram
    TReplyStatusTypes ReplyStatusType = TReplyStatusTypes::rsEcho;
    std::int32_t PacketNumber = 0;  // not set by the echo client
    std::string HostName;           // not set by the echo client
    std::string Msg;                // text for the message's type and code
    std::string RedirectTo;         // gateway address of a redirect
    // A probe of another kind than the echo names its outcome here
    // ("TcpOpen", "TcpRefused", ...); empty for an echo exchange.
    std::string ProbeWord;
    // The peer said that nothing listens there (a TCP reset, an ICMP port
    // unreachable): lost, but counted apart from the timeouts.
    bool Refused = false;
};

}  // namespace harrowmark::icmp
