#include "platform/net/TcpConnect.h"

#include "platform/net/posix/PortProbeSocket.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace harrowmark::platform {
namespace {

TcpConnectResult FromErrno(int Error)
{
    switch (Error) {
    case 0: return TcpConnectResult::Open;
    case ECONNREFUSED: return TcpConnectResult::Refused;
    case ETIMEDOUT: return TcpConnectResult::TimedOut;
    default: return TcpConnectResult::Unreachable;
    }
}

}  // namespace

TcpConnectOutcome TcpConnect(const std::string& Address, std::uint16_t Port, IpVersion Version,
                             std::int32_t TimeoutMs, const std::function<void()>& AfterSlice, std::int32_t SliceMs)
{
    const TPeerAddress Peer = PeerAddress(Address, Port, Version);
    const TProbeSocket Socket(Peer.Storage.ss_family, SOCK_STREAM);
    const int fd = Socket.Fd();
    const std::int64_t start = MonotonicNs();
    TcpConnectOutcome outcome;
    if (connect(fd, Peer.Pointer(), Peer.Length) == 0) {
        outcome.Result = TcpConnectResult::Open;
    } else if (errno != EINPROGRESS) {
        outcome.Result = FromErrno(errno);
    } else if (WaitReady(fd, POLLOUT, start + std::int64_t{TimeoutMs} * 1000000, AfterSlice, SliceMs)) {
        int error = 0;
        socklen_t size = sizeof error;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        outcome.Result = FromErrno(error);
    } else {
        outcome.Result = TcpConnectResult::TimedOut;
    }
    outcome.ElapsedNs = MonotonicNs() - start;
    return outcome;
}

}  // namespace harrowmark::platform
