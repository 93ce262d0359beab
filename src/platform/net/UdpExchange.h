#pragma once
// One UDP request and the wait for its answer, the way a UDP port probe makes
// it: the request goes out over a socket connected to the peer, so an ICMP
// port unreachable comes back as a refusal; each datagram that arrives is
// judged by the caller; the time runs from the send to the kernel's receive
// stamp of the datagram taken as the answer (to its reading where the
// kernel gives no stamp, or a stamp that the clock's steps make implausible).

#include "platform/net/SocketLayer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace harrowmark::platform {

enum class TUdpExchangeResult : std::uint8_t {
    Answered,     // a datagram the caller took as the answer
    Refused,      // an ICMP port unreachable: nothing listens there
    TimedOut,     // no answer within the time allowed, nor anything else
    Unreachable,  // the network or host cannot be reached (an ICMP error, no route)
    Garbage,      // only datagrams that were no answer, until the time was up
};

// How the caller judges a datagram: the answer, one to pass over silently
// (a late answer to an earlier request), or one that is no answer at all.
enum class TUdpDatagram : std::uint8_t { Answer,
                                         Stale,
                                         Garbage };

struct TUdpExchangeOutcome {
    TUdpExchangeResult Result = TUdpExchangeResult::TimedOut;
    std::int64_t ElapsedNs = 0;  // monotonic, from the send to the outcome
    std::int32_t Bytes = 0;      // size of the answer
};

// Address is an address text of Version. A failure to make the socket at all
// raises the socket error of NetExceptions.h. AfterSlice and SliceMs as for
// TcpConnect.
TUdpExchangeOutcome UdpExchange(const std::string& Address, std::uint16_t Port, TIpVersion Version,
                                const std::string& Request,
                                const std::function<TUdpDatagram(const std::string&)>& Judge,
                                std::int32_t TimeoutMs, const std::function<void()>& AfterSlice = {},
                                std::int32_t SliceMs = 250);

}  // namespace harrowmark::platform
