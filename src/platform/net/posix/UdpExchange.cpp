#include "platform/net/UdpExchange.h"

#include "platform/net/posix/PortProbeSocket.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace harrowmark::platform {
namespace {

UdpExchangeResult FromErrno(int Error)
{
    return Error == ECONNREFUSED ? UdpExchangeResult::Refused : UdpExchangeResult::Unreachable;
}

// The largest datagram a UDP answer can be.
constexpr std::size_t LargestDatagram = 65536;

}  // namespace

UdpExchangeOutcome UdpExchange(const std::string& Address, std::uint16_t Port, IpVersion Version,
                               const std::string& Request,
                               const std::function<UdpDatagram(const std::string&)>& Judge,
                               std::int32_t TimeoutMs, const std::function<void()>& AfterSlice,
                               std::int32_t SliceMs)
{
    const TPeerAddress Peer = PeerAddress(Address, Port, Version);
    const TProbeSocket Socket(Peer.Storage.ss_family, SOCK_DGRAM);
    const int Fd = Socket.Fd();
    const std::int64_t Start = MonotonicNs();
    UdpExchangeOutcome Outcome;
    const auto Done = [&](UdpExchangeResult Result) {
        Outcome.Result = Result;
        Outcome.ElapsedNs = MonotonicNs() - Start;
        return Outcome;
    };
    if (connect(Fd, Peer.Pointer(), Peer.Length) != 0 || send(Fd, Request.data(), Request.size(), 0) < 0) {
        return Done(FromErrno(errno));
    }
    const std::int64_t Deadline = Start + std::int64_t{TimeoutMs} * 1000000;
    bool SawGarbage = false;
    std::string Datagram(LargestDatagram, '\0');
    while (WaitReady(Fd, POLLIN, Deadline, AfterSlice, SliceMs)) {
        const ssize_t Size = recv(Fd, Datagram.data(), Datagram.size(), 0);
        if (Size < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return Done(FromErrno(errno));
        }
        const UdpDatagram Kind = Judge(Datagram.substr(0, static_cast<std::size_t>(Size)));
        if (Kind == UdpDatagram::Answer) {
            Outcome.Bytes = static_cast<std::int32_t>(Size);
            return Done(UdpExchangeResult::Answered);
        }
        SawGarbage = SawGarbage || Kind == UdpDatagram::Garbage;
    }
    return Done(SawGarbage ? UdpExchangeResult::Garbage : UdpExchangeResult::TimedOut);
}

}  // namespace harrowmark::platform
