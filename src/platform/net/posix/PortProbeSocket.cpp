/*
 * Builds peer addresses, opens non-blocking sockets and waits on them by the monotonic clock,
 * which setting the wall clock does not move. The wait takes an absolute deadline on that clock,
 * so interruptions, idle slices and the time spent in the callback all count against the same
 * budget.
 */
#include "platform/net/posix/PortProbeSocket.h"

#include "platform/net/NetExceptions.h"
#include "platform/net/posix/SocketErrorMapping.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

namespace harrowmark::platform {

TPeerAddress PeerAddress(const std::string& Address, std::uint16_t Port, TIpVersion Version)
{
    TPeerAddress Peer;
    if (Version == TIpVersion::IPv4) {
        auto& V4 = reinterpret_cast<sockaddr_in&>(Peer.Storage);
        V4.sin_family = AF_INET;
        V4.sin_port = htons(Port);
        if (inet_pton(AF_INET, Address.c_str(), &V4.sin_addr) != 1) RaiseSocketError(SocketErrorFromErrno(EINVAL));
        Peer.Length = sizeof V4;
    } else {
        auto& V6 = reinterpret_cast<sockaddr_in6&>(Peer.Storage);
        V6.sin6_family = AF_INET6;
        V6.sin6_port = htons(Port);
        if (inet_pton(AF_INET6, Address.c_str(), &V6.sin6_addr) != 1) RaiseSocketError(SocketErrorFromErrno(EINVAL));
        Peer.Length = sizeof V6;
    }
    return Peer;
}

TProbeSocket::TProbeSocket(int Family, int Type)
    : FFd(socket(Family, Type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0))
{
    if (FFd < 0) RaiseSocketError(SocketErrorFromErrno(errno));
}

TProbeSocket::~TProbeSocket()
{
    close(FFd);
}

std::int64_t MonotonicNs()
{
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return std::int64_t{Now.tv_sec} * 1000000000 + Now.tv_nsec;
}

bool WaitReady(int Fd, short Events, std::int64_t DeadlineNs, const std::function<void()>& AfterSlice,
               std::int32_t SliceMs)
{
    pollfd Wait{Fd, Events, 0};
    for (std::int64_t Left = DeadlineNs - MonotonicNs(); Left > 0; Left = DeadlineNs - MonotonicNs()) {
        // Rounded up to whole milliseconds: 1500000 ns gives 2 and 1 ns gives 1. Rounding down
        // would poll with 0 and spin through the last fraction.
        std::int64_t Slice = (Left + 999999) / 1000000;
        if (AfterSlice) Slice = std::min<std::int64_t>(Slice, std::max(SliceMs, 1));
        const int Ready = poll(&Wait, 1, static_cast<int>(Slice));
        // poll() also reports errors and hang-ups nobody asked for, so true can mean a failed
        // connection as well as a usable one.
        if (Ready > 0) return true;
        if (Ready < 0 && errno != EINTR) return false;
        if (Ready == 0 && AfterSlice) AfterSlice();
    }
    return false;
}

}  // namespace harrowmark::platform
