#pragma once
// A scripted ICMP peer for tests on real sockets: a thread inside a network
// namespace whose kernel answers no echo requests; a raw socket there answers
// them instead, as late as asked, and can send other datagrams beside.
// A delay is kept to within the scheduler's wake-up latency of the request's
// arrival in the kernel, so the peer can stand in for a link that adds it.

#include "NetNamespace.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace harrowmark::icmp::testing {

struct TPeerScript {
    std::uint32_t ReplyDelay = 0;           // ms between a request and its echo reply
    bool RouterAdvertisementFirst = false;  // a type 9 message at once after the first request
    std::size_t ForeignOversize = 0;        // bytes of a foreign echo reply sent at once after each request
    std::size_t ReplySize = 0;              // the echo reply's ICMP length; 0: as long as the request
};

class TIcmpPeer {
public:
    // Starts answering inside Namespace (echo answers of its kernel turned off).
    TIcmpPeer(const TNetNamespace& Namespace, const TPeerScript& Script);
    ~TIcmpPeer();
    TIcmpPeer(const TIcmpPeer&) = delete;
    TIcmpPeer& operator=(const TIcmpPeer&) = delete;

    // Sequence numbers of the echo requests seen so far, in order.
    std::vector<std::uint16_t> Sequences() const;

    // Wait, a minute at most, until Count echo requests have been seen, or
    // until Count echo replies have gone out; false when they have not.
    bool WaitForRequests(std::size_t Count) const;
    bool WaitForReplies(std::size_t Count) const;

private:
    using TClock = std::chrono::steady_clock;

    struct TPending {
        TClock::time_point Due;
        std::uint32_t To;
        std::vector<std::uint8_t> Message;
    };

    void Run(int Socket);
    void Receive(int Socket, std::vector<std::uint8_t>& Buffer);
    void SendDue(int Socket);
    void Answer(int Socket, std::uint32_t From, const std::uint8_t* Icmp, std::size_t Length,
                TClock::time_point Arrived);

    const TNetNamespace& FNamespace;
    TPeerScript FScript;
    std::atomic<bool> FStop{false};
    mutable std::mutex FLock;
    mutable std::condition_variable FChanged;  // a request seen or a reply sent
    std::vector<std::uint16_t> FSequences;
    std::size_t FReplies = 0;
    std::vector<TPending> FPending;
    std::thread FThread;
};

}  // namespace harrowmark::icmp::testing
