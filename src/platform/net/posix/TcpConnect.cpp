/*
 * Times one TCP connection attempt. The connect is started on the probe socket and, while it is in
 * progress, WaitReady waits for its end up to the deadline. Whichever branch settles the attempt,
 * the result goes out with the elapsed monotonic time.
 */
#include "platform/net/TcpConnect.h"

#include "platform/net/posix/PortProbeSocket.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace harrowmark::platform {
namespace {

TTcpConnectResult FromErrno(int Error)
{
    switch (Error) {
    case 0: return TTcpConnectResult::Open;
    case ECONNREFUSED: return TTcpConnectResult::Refused;
    // The system's own connect timeout gives the same result as our deadline running out.
    case ETIMEDOUT: return TTcpConnectResult::TimedOut;
    default: return TTcpConnectResult::Unreachable;
    }
}

}  // namespace

TTcpConnectOutcome TcpConnect(const std::string& Address, std::uint16_t Port, TIpVersion Version,
                              std::int32_t TimeoutMs, const std::function<void()>& AfterSlice, std::int32_t SliceMs)
{
    const TPeerAddress Peer = PeerAddress(Address, Port, Version);
    const TProbeSocket Socket(Peer.Storage.ss_family, SOCK_STREAM);
    const int fd = Socket.Fd();
    const std::int64_t start = MonotonicNs();
    TTcpConnectOutcome outcome;
    if (connect(fd, Peer.Pointer(), Peer.Length) == 0) {
        outcome.Result = TTcpConnectResult::Open;
    } else if (errno != EINPROGRESS) {
        outcome.Result = FromErrno(errno);
    } else if (WaitReady(fd, POLLOUT, start + std::int64_t{TimeoutMs} * 1000000, AfterSlice, SliceMs)) {
        int error = 0;
        socklen_t size = sizeof error;
        // Writability says only that the attempt has ended; SO_ERROR says how. It is 0 for an
        // established connection, which FromErrno maps to Open.
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        outcome.Result = FromErrno(error);
    } else {
        outcome.Result = TTcpConnectResult::TimedOut;
    }
    outcome.ElapsedNs = MonotonicNs() - start;
    return outcome;
}

}  // namespace harrowmark::platform
