/*
 * Sends one request datagram and waits for a reply that the caller's Judge accepts as the answer.
 * Datagrams that arrive before the deadline go to Judge one by one: an answer ends the exchange,
 * the others are passed over, and garbage is remembered for the final result. Connect, send and
 * receive errors end it through FromErrno, apart from EAGAIN on receive.
 */
#include "platform/net/UdpExchange.h"

#include "platform/net/posix/MessageControl.h"
#include "platform/net/posix/PortProbeSocket.h"

#include <cerrno>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

namespace harrowmark::platform {
namespace {

TUdpExchangeResult FromErrno(int Error)
{
    return Error == ECONNREFUSED ? TUdpExchangeResult::Refused : TUdpExchangeResult::Unreachable;
}

// The largest datagram a UDP answer can be.
constexpr std::size_t LargestDatagram = 65536;

std::int64_t WallClockNs()
{
    timespec Now{};
    clock_gettime(CLOCK_REALTIME, &Now);
    return std::int64_t{Now.tv_sec} * 1000000000 + Now.tv_nsec;
}

}  // namespace

TUdpExchangeOutcome UdpExchange(const std::string& Address, std::uint16_t Port, TIpVersion Version,
                                const std::string& Request,
                                const std::function<TUdpDatagram(const std::string&)>& Judge,
                                std::int32_t TimeoutMs, const std::function<void()>& AfterSlice,
                                std::int32_t SliceMs)
{
    const TPeerAddress Peer = PeerAddress(Address, Port, Version);
    const TProbeSocket Socket(Peer.Storage.ss_family, SOCK_DGRAM);
    const int Fd = Socket.Fd();
    RequestReceiveStamps(Fd);
    const std::int64_t Start = MonotonicNs();
    // The kernel stamps arrivals on the wall clock: the send is taken on it too.
    const std::int64_t SentWallNs = WallClockNs();
    TUdpExchangeOutcome Outcome;
    // Fills the shared Outcome and returns a copy. The answer branch drops that copy and goes on
    // to refine Outcome itself.
    const auto Done = [&](TUdpExchangeResult Result) {
        Outcome.Result = Result;
        Outcome.ElapsedNs = MonotonicNs() - Start;
        return Outcome;
    };
    // Connecting a UDP socket fixes its peer, so send needs no address and an ICMP port
    // unreachable can come back as ECONNREFUSED.
    if (connect(Fd, Peer.Pointer(), Peer.Length) != 0 || send(Fd, Request.data(), Request.size(), 0) < 0) {
        return Done(FromErrno(errno));
    }
    // Widened before multiplying: 3000 ms are 3000000000 ns, too many for 32 bits.
    const std::int64_t Deadline = Start + std::int64_t{TimeoutMs} * 1000000;
    bool SawGarbage = false;
    std::vector<std::uint8_t> Datagram(LargestDatagram);
    unsigned char Control[256];
    while (WaitReady(Fd, POLLIN, Deadline, AfterSlice, SliceMs)) {
        sockaddr_storage From{};
        msghdr Message{};
        const ssize_t Size = ReceiveWithControl(Fd, Datagram, From, Control, 0, Message);
        if (Size < 0) {
            // Nothing to read after all: wait again under the same deadline.
            if (errno == EAGAIN) continue;
            return Done(FromErrno(errno));
        }
        const TUdpDatagram Kind =
            Judge(std::string(Datagram.begin(), Datagram.begin() + static_cast<std::ptrdiff_t>(Size)));
        if (Kind == TUdpDatagram::Answer) {
            Done(TUdpExchangeResult::Answered);
            Outcome.Bytes = static_cast<std::int32_t>(Size);
            // The time the answer arrived, not the time this thread got to it.
            TPacketInfo Info;
            ReadReceiveStamp(Message, Info);
            const std::int64_t Stamped = Info.ReceiveStampNs - SentWallNs;
            // A wall clock set during the exchange would spoil the difference, so it counts only
            // when positive and within the monotonic time. With 15 ms measured, a stamp at 12 ms
            // gives 12 ms; one at -300 ms or 900 ms leaves 15 ms.
            if (Info.ReceiveStampNs != 0 && Stamped > 0 && Stamped <= Outcome.ElapsedNs) Outcome.ElapsedNs = Stamped;
            return Outcome;
        }
        SawGarbage = SawGarbage || Kind == TUdpDatagram::Garbage;
    }
    return Done(SawGarbage ? TUdpExchangeResult::Garbage : TUdpExchangeResult::TimedOut);
}

}  // namespace harrowmark::platform
