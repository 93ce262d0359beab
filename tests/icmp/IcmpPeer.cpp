/*
 * Answers ICMP echo requests inside a network namespace from a thread of its own, following a
 * script. The constructor silences the kernel's own answers and waits until the thread has opened
 * its raw socket. Run then alternates between Receive, which passes each echo request to Answer,
 * and SendDue, which sends the queued replies whose time has come. FLock guards the sequences and
 * the reply count that other threads read, and FChanged wakes those waiting for them. Destruction
 * stops the thread and drops replies still queued.
 */
#include "IcmpPeer.h"

#include "icmp/Checksum.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace harrowmark::icmp::testing {
namespace {

using std::chrono::nanoseconds;

// When a datagram reached the kernel, from its receive stamp (wall-clock
// time) and how long ago that was; now when it carries no stamp.
std::chrono::steady_clock::time_point ArrivalOf(const msghdr& Header)
{
    const auto now = std::chrono::steady_clock::now();
    for (cmsghdr* item = CMSG_FIRSTHDR(&Header); item; item = CMSG_NXTHDR(const_cast<msghdr*>(&Header), item)) {
        if (item->cmsg_level != SOL_SOCKET || item->cmsg_type != SCM_TIMESTAMPNS) continue;
        timespec stamp{}, wall{};
        std::memcpy(&stamp, CMSG_DATA(item), sizeof stamp);
        clock_gettime(CLOCK_REALTIME, &wall);
        // The stamp is wall-clock time but the result is steady time, so only the age carries
        // over. With a stamp of 10.999 s and a wall clock of 11.002 s, 1 s - 997 ms gives 3 ms. A
        // wall clock set back in between would give a negative age, which counts as zero.
        const auto ago = nanoseconds((wall.tv_sec - stamp.tv_sec) * 1'000'000'000LL + (wall.tv_nsec - stamp.tv_nsec));
        return now - std::max(ago, nanoseconds(0));
    }
    return now;
}

void SendTo(int Socket, std::uint32_t To, std::vector<std::uint8_t> Message)
{
    // The checksum is computed with its own field at zero. Message is a copy, so the caller's
    // bytes stay as they were.
    Message[2] = Message[3] = 0;
    const std::uint16_t sum = CalcCheckSum(Message);
    Message[2] = static_cast<std::uint8_t>(sum & 0xFF);
    Message[3] = static_cast<std::uint8_t>(sum >> 8);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = To;
    sendto(Socket, Message.data(), Message.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

}  // namespace

TIcmpPeer::TIcmpPeer(const TNetNamespace& Namespace, const TPeerScript& Script)
    : FNamespace(Namespace), FScript(Script)
{
    // Otherwise the kernel would answer every request as well, without the scripted delay.
    Namespace.Exec("sh -c 'echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all'");
    std::promise<int> opened;
    auto socketReady = opened.get_future();
    FThread = std::thread([this, &opened] {
        int socket = -1;
        {
            // A socket stays in the network namespace it was created in, so the thread needs to be
            // inside only for this call.
            TInsideNamespace inside(FNamespace);
            socket = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        }
        opened.set_value(socket);
        if (socket >= 0) {
            Run(socket);
            close(socket);
        }
    });
    if (socketReady.get() < 0) {
        // The destructor does not run when the constructor throws, and destroying a thread that is
        // still joinable ends the program.
        FThread.join();
        throw std::runtime_error("the peer cannot open a raw socket");
    }
}

TIcmpPeer::~TIcmpPeer()
{
    FStop = true;
    FThread.join();
}

std::vector<std::uint16_t> TIcmpPeer::Sequences() const
{
    const std::lock_guard lock(FLock);
    return FSequences;
}

bool TIcmpPeer::WaitForRequests(std::size_t Count) const
{
    std::unique_lock lock(FLock);
    // Counts from the peer's construction, not from this call, so it returns at once if enough
    // requests have already come. False means the minute ran out.
    return FChanged.wait_for(lock, std::chrono::minutes(1), [&] { return FSequences.size() >= Count; });
}

bool TIcmpPeer::WaitForReplies(std::size_t Count) const
{
    std::unique_lock lock(FLock);
    // Counts the queued echo replies only, not the extra messages that Answer sends directly.
    return FChanged.wait_for(lock, std::chrono::minutes(1), [&] { return FReplies >= Count; });
}

void TIcmpPeer::Run(int Socket)
{
    // On a busy machine the peer's wake-ups, and the default 50 us slack of
    // a timed wait, would add to every delay: it runs ahead of ordinary
    // threads, and of measuring threads raised to 1, where it may (it sleeps
    // nearly all the time).
    prctl(PR_SET_TIMERSLACK, 1UL);
    const sched_param priority{2};
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
    const int on = 1;
    setsockopt(Socket, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    std::vector<std::uint8_t> buffer(65536);
    while (!FStop) {
        // Wakes for the next reply due, or every 5 ms to see the stop flag.
        auto wait = nanoseconds(std::chrono::milliseconds(5));
        // An overdue reply would give a negative time, which ppoll rejects, so it becomes zero.
        for (const TPending& pending : FPending) wait = std::min(wait, std::max(nanoseconds(0), pending.Due - TClock::now()));
        // The wait is at most 5 ms, so it fits in the nanoseconds field and the seconds can stay
        // 0.
        const timespec timeout{0, static_cast<long>(wait.count())};
        pollfd entry{Socket, POLLIN, 0};
        if (ppoll(&entry, 1, &timeout, nullptr) > 0) Receive(Socket, buffer);
        // Runs after Receive, and also when nothing came, so a reply without delay leaves in the
        // same turn as its request.
        SendDue(Socket);
    }
}

void TIcmpPeer::Receive(int Socket, std::vector<std::uint8_t>& Buffer)
{
    sockaddr_in from{};
    iovec data{Buffer.data(), Buffer.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr header{};
    header.msg_name = &from;
    header.msg_namelen = sizeof from;
    header.msg_iov = &data;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(Socket, &header, 0);
    // A raw IPv4 socket delivers the IP header too. Its length is in the low four bits, in 32-bit
    // words: 0x45 gives 20 bytes, so the shortest request accepted is 28 bytes.
    const std::size_t ipHeader = got > 0 ? static_cast<std::size_t>(Buffer[0] & 0x0F) * 4 : 0;
    if (got > 0 && static_cast<std::size_t>(got) >= ipHeader + 8 && Buffer[ipHeader] == 8) {
        Answer(Socket, from.sin_addr.s_addr, Buffer.data() + ipHeader, static_cast<std::size_t>(got) - ipHeader,
               ArrivalOf(header));
    }
}

void TIcmpPeer::SendDue(int Socket)
{
    const auto now = TClock::now();
    // The predicate sends as it selects. It runs once for each entry, so no reply goes out twice.
    std::erase_if(FPending, [&](const TPending& Pending) {
        if (Pending.Due > now) return false;
        SendTo(Socket, Pending.To, Pending.Message);
        {
            // Counted after the send, so a thread released by WaitForReplies knows the send call
            // has returned.
            const std::lock_guard lock(FLock);
            ++FReplies;
        }
        FChanged.notify_all();
        return true;
    });
}

void TIcmpPeer::Answer(int Socket, std::uint32_t From, const std::uint8_t* Icmp, std::size_t Length,
                       TClock::time_point Arrived)
{
    bool first = false;
    {
        const std::lock_guard lock(FLock);
        first = FSequences.empty();
        // The first byte is taken as the low one: bytes 00 01 are recorded as 256.
        FSequences.push_back(static_cast<std::uint16_t>(Icmp[6] | (Icmp[7] << 8)));
    }
    FChanged.notify_all();
    if (first && FScript.RouterAdvertisementFirst) {
        SendTo(Socket, From, {9, 0, 0, 0, 1, 2, 0, 30, 10, 201, 0, 2, 0, 0, 0, 0});
    }
    std::vector<std::uint8_t> reply(Icmp, Icmp + Length);
    reply[0] = 0;
    if (FScript.ForeignOversize != 0) {
        std::vector<std::uint8_t> foreign = reply;
        foreign[4] ^= 0xFF;  // another process's identifier
        foreign.resize(FScript.ForeignOversize, 0x5A);
        // Sent at once, while the real reply is only queued below, so the foreign message goes out
        // first.
        SendTo(Socket, From, foreign);
    }
    if (FScript.ReplySize != 0) {
        // A size below the request's cuts the reply short, a larger one pads it with zeros.
        reply.resize(FScript.ReplySize, 0);
    }
    // The delay runs from arrival, not from now: a request handled 3 ms late with a delay of 20
    // waits only 17 ms more.
    FPending.push_back({Arrived + std::chrono::milliseconds(FScript.ReplyDelay), From, std::move(reply)});
}

}  // namespace harrowmark::icmp::testing
