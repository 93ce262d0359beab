#pragma once
// What the TCP and UDP port probes share: the peer's socket address, a
// non-blocking socket owned once, the monotonic clock in nanoseconds and a
// wait for a descriptor that is cut into slices when the caller keeps a
// window answering meanwhile.

#include "platform/net/SocketLayer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <sys/socket.h>

namespace harrowmark::platform {

struct TPeerAddress {
    sockaddr_storage Storage{};
    socklen_t Length = 0;
    const sockaddr* Pointer() const { return reinterpret_cast<const sockaddr*>(&Storage); }
};

// Address is an address text of Version; another text raises the socket
// error of EINVAL.
TPeerAddress PeerAddress(const std::string& Address, std::uint16_t Port, TIpVersion Version);

// Owns one descriptor, made non-blocking and closed on exec; a failure to
// make it raises the socket error.
class TProbeSocket {
public:
    TProbeSocket(int Family, int Type);
    ~TProbeSocket();
    TProbeSocket(const TProbeSocket&) = delete;
    TProbeSocket& operator=(const TProbeSocket&) = delete;
    int Fd() const { return FFd; }

private:
    int FFd;
};

std::int64_t MonotonicNs();

// Waits until Fd is ready for Events or DeadlineNs (monotonic) has passed;
// true when it is ready. With AfterSlice the wait is cut into slices of
// SliceMs, AfterSlice running after each one that ended idle.
bool WaitReady(int Fd, short Events, std::int64_t DeadlineNs, const std::function<void()>& AfterSlice,
               std::int32_t SliceMs);

}  // namespace harrowmark::platform
