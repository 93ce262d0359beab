#pragma once
// A socket layer and clock for driving the echo client with crafted
// datagrams: time only moves when the client waits, and every datagram sent
// is handed to a responder that schedules what arrives and when.

#include "icmp/NetBytes.h"
#include "platform/Clock.h"
#include "platform/net/SocketLayer.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace harrowmark::icmp::testing {

class TFakeClock : public platform::TClock {
public:
    std::uint32_t Now = 0xFFFFF000u;  // close to the wrap, so elapsed times must allow for it

    std::uint32_t TickCount() override { return Now; }
    void Sleep(std::uint32_t Milliseconds) override { Now += Milliseconds; }
    // A wall clock running with the ticks, for datagrams given a receive stamp.
    std::int64_t RealTimeNs() override { return RealTimeAt(Now); }
    static std::int64_t RealTimeAt(std::uint32_t Tick) { return (1700000000000LL + Tick) * 1000000; }
};

struct TArrival {
    std::uint32_t After = 0;  // ms after the send (or after the previous arrival's time base)
    TNetBytes Bytes;
    platform::TPacketInfo Info;
};

class TFakeSocketLayer : public platform::TSocketLayer {
public:
    explicit TFakeSocketLayer(TFakeClock& TClock) : FClock(TClock) {}

    // What arrives after a datagram is sent; by default nothing.
    std::function<std::vector<TArrival>(const TNetBytes& Sent)> Responder;
    // Runs at the start of each WaitReadable, for faults in the middle of a wait.
    std::function<void()> OnWait;

    std::vector<TNetBytes> Sent;
    std::vector<std::string> SentTo;
    std::vector<std::int32_t> Waits;
    int Opened = 0;
    int Closed = 0;
    std::uint32_t Pid = 0x51234;  // low 16 bits 0x1234

    void Deliver(std::uint32_t After, TNetBytes Bytes, platform::TPacketInfo Info = {});

    std::string ResolveHost(const std::string& Host, platform::TIpVersion Version) override;
    // A host with a ':' is IPv6, any other IPv4; ".invalid" names are unknown.
    platform::TResolvedHost ResolveHostAnyVersion(const std::string& Host) override;
    THandle AllocateRawSocket(platform::TIpVersion Version, int Protocol) override;
    void SetSocketOption(THandle Socket, platform::TSocketOption Option, std::int32_t Value) override;
    bool WaitReadable(THandle Socket, std::int32_t Milliseconds) override;
    std::size_t ReceiveFrom(THandle Socket, std::span<std::uint8_t> Buffer, platform::TPacketInfo& Info) override;
    std::size_t ReceiveMessage(THandle Socket, std::span<std::uint8_t> Buffer, platform::TIpVersion Version,
                               platform::TPacketInfo& Info) override;
    std::size_t SendTo(THandle Socket, const std::string& Address, std::uint16_t Port,
                       platform::TIpVersion Version, std::span<const std::uint8_t> Data) override;
    void CloseSocket(THandle Socket) override;
    std::uint32_t ProcessId() override { return Pid; }

private:
    struct TQueued {
        std::uint32_t At;
        TNetBytes Bytes;
        platform::TPacketInfo Info;
    };

    TFakeClock& FClock;
    std::deque<TQueued> FQueue;
};

// Builders of crafted datagrams, written byte by byte as they go on the wire.
namespace craft {

// An IPv4 datagram (20-byte header, or longer with OptionWords of options)
// carrying Payload; addresses are dotted texts.
TNetBytes Ipv4(const std::string& Source, const std::string& Destination, std::uint8_t Ttl,
               const TNetBytes& Payload, std::uint8_t Protocol = 1, int OptionWords = 0);

// The echo reply a peer makes of Request: the same message with type 0.
TNetBytes EchoReply(const TNetBytes& Request);

// An ICMP message of Type and Code whose second word is Word (network
// order bytes as given) quoting Quoted.
TNetBytes IcmpQuoting(std::uint8_t Type, std::uint8_t Code, std::array<std::uint8_t, 4> Word,
                      const TNetBytes& Quoted);

// Our request as a router quotes it: its IPv4 header and the message.
TNetBytes QuotedRequest(const TNetBytes& Request, std::size_t Keep = SIZE_MAX);

}  // namespace craft

}  // namespace harrowmark::icmp::testing
