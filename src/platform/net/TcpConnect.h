#pragma once
// One TCP connection attempt, the way a TCP-connect probe makes it: the time
// from the SYN leaving to the handshake completing (the SYN-ACK's arrival),
// and what became of it. The connection is closed at once.

#include "platform/net/SocketLayer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace harrowmark::platform {

enum class TTcpConnectResult : std::uint8_t {
    Open,         // the handshake completed
    Refused,      // the host answered with a reset: nothing listens there
    TimedOut,     // no answer within the time allowed
    Unreachable,  // the network or host cannot be reached (an ICMP error, no route)
};

struct TTcpConnectOutcome {
    TTcpConnectResult Result = TTcpConnectResult::TimedOut;
    std::int64_t ElapsedNs = 0;  // monotonic, from connect() to the outcome
};

// Address is an address text of Version. A failure to make the socket at all
// raises the socket error of NetExceptions.h. With AfterSlice the wait is cut
// into slices of SliceMs, AfterSlice running after each one that ended
// without an outcome (a window keeps answering so).
TTcpConnectOutcome TcpConnect(const std::string& Address, std::uint16_t Port, TIpVersion Version,
                              std::int32_t TimeoutMs, const std::function<void()>& AfterSlice = {},
                              std::int32_t SliceMs = 250);

}  // namespace harrowmark::platform
