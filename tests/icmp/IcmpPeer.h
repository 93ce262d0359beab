#pragma once
// A scripted ICMP peer for tests on real sockets: a thread inside a network
// namespace whose kernel answers no echo requests; a raw socket there answers
// them instead, as late as asked, and can send other datagrams beside.

#include "NetNamespace.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace harrowmark::icmp::testing {

struct TPeerScript {
    std::uint32_t ReplyDelay = 0;        // ms between a request and its echo reply
    bool RouterAdvertisementFirst = false;  // a type 9 message at once after the first request
    std::size_t ForeignOversize = 0;     // bytes of a foreign echo reply sent at once after each request
    std::size_t ReplySize = 0;           // the echo reply's ICMP length; 0: as long as the request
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

private:
    struct TPending {
        std::uint64_t Due;
        std::uint32_t To;
        std::vector<std::uint8_t> Message;
    };

    void Run(int Socket);
    void Answer(int Socket, std::uint32_t From, const std::uint8_t* Icmp, std::size_t Length);

    const TNetNamespace& FNamespace;
    TPeerScript FScript;
    std::atomic<bool> FStop{false};
    mutable std::mutex FLock;
    std::vector<std::uint16_t> FSequences;
    std::vector<TPending> FPending;
    std::thread FThread;
};

}  // namespace harrowmark::icmp::testing
