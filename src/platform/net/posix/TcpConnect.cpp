#include "platform/net/TcpConnect.h"

#include "platform/net/NetExceptions.h"
#include "platform/net/posix/SocketErrorMapping.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace harrowmark::platform {
namespace {

std::int64_t NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

TcpConnectResult FromErrno(int Error)
{
    switch (Error) {
    case 0: return TcpConnectResult::Open;
    case ECONNREFUSED: return TcpConnectResult::Refused;
    case ETIMEDOUT: return TcpConnectResult::TimedOut;
    default: return TcpConnectResult::Unreachable;
    }
}

// Owns the descriptor.
struct TSocket {
    int Fd;
    ~TSocket() { close(Fd); }
};

}  // namespace

TcpConnectOutcome TcpConnect(const std::string& Address, std::uint16_t Port, IpVersion Version,
                             std::int32_t TimeoutMs, const std::function<void()>& AfterSlice, std::int32_t SliceMs)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (Version == IpVersion::IPv4) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(Port);
        if (inet_pton(AF_INET, Address.c_str(), &v4.sin_addr) != 1) RaiseSocketError(SocketErrorFromErrno(EINVAL));
        length = sizeof v4;
    } else {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(Port);
        if (inet_pton(AF_INET6, Address.c_str(), &v6.sin6_addr) != 1) RaiseSocketError(SocketErrorFromErrno(EINVAL));
        length = sizeof v6;
    }
    const int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) RaiseSocketError(SocketErrorFromErrno(errno));
    const TSocket owner{fd};
    const std::int64_t start = NowNs();
    TcpConnectOutcome outcome;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&storage), length) == 0) {
        outcome.Result = TcpConnectResult::Open;
    } else if (errno != EINPROGRESS) {
        outcome.Result = FromErrno(errno);
    } else {
        const std::int64_t deadline = start + std::int64_t{TimeoutMs} * 1000000;
        pollfd wait{fd, POLLOUT, 0};
        int ready = 0;
        for (std::int64_t left = deadline - NowNs(); left > 0; left = deadline - NowNs()) {
            std::int64_t slice = (left + 999999) / 1000000;
            if (AfterSlice) slice = std::min<std::int64_t>(slice, std::max(SliceMs, 1));
            ready = poll(&wait, 1, static_cast<int>(slice));
            if (ready != 0 && !(ready < 0 && errno == EINTR)) break;
            if (ready == 0 && AfterSlice) AfterSlice();
        }
        if (ready > 0) {
            int error = 0;
            socklen_t size = sizeof error;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
            outcome.Result = FromErrno(error);
        } else {
            outcome.Result = TcpConnectResult::TimedOut;
        }
    }
    outcome.ElapsedNs = NowNs() - start;
    return outcome;
}

}  // namespace harrowmark::platform
