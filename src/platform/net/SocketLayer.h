#pragma once
// The operating system's socket services as the echo client needs them: name
// resolution, raw IPv4/IPv6 sockets, one readiness wait, datagram receive and
// send. Behind an interface so tests can feed crafted datagrams and inject
// faults; SystemSocketLayer() is the real one.
//
// Every failure is raised as an exception of NetExceptions.h carrying the
// socket error codes of this system (errno and resolver failures are mapped
// once, inside the implementation). Handles are plain descriptors owned by the
// caller until passed to CloseSocket. Implementations are thread-safe as far
// as the operating system's calls are; one handle is used by one thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace harrowmark::platform {

enum class TIpVersion : std::uint8_t { IPv4,
                                       IPv6 };

// Named socket options; the implementation maps them to the platform's numbers.
enum class TSocketOption : std::uint8_t {
    IpTimeToLive,     // IPv4: time to live of sent datagrams
    Ipv6UnicastHops,  // IPv6: hop limit of sent datagrams
    Ipv6PacketInfo,   // IPv6: report destination address and interface
    Ipv6HopLimit,     // IPv6: report the hop limit of received datagrams
};

// What a receive reports about the datagram besides its bytes. DestIP, DestIF
// and TTL are filled for IPv6 only (IPv4 datagrams carry their own header).
struct TPacketInfo {
    std::string SourceIP;
    std::uint16_t SourcePort = 0;
    std::string DestIP;
    std::uint32_t DestIF = 0;
    std::uint8_t TTL = 0;
    // When the kernel received the datagram, in nanoseconds of the wall
    // clock (Clock::RealTimeNs); 0 when it gave no stamp.
    std::int64_t ReceiveStampNs = 0;
};

// A host resolved for either IP version: the address and its version, both
// from one answer.
struct TResolvedHost {
    std::string Address;
    TIpVersion Version = TIpVersion::IPv4;
};

class TSocketLayer {
public:
    using THandle = int;
    static constexpr THandle InvalidHandle = -1;

    virtual ~TSocketLayer() = default;

    // IPv4: "localhost" in any letter case gives "127.0.0.1", a dotted address
    // gives itself, anything else the first IPv4 address found by name.
    // IPv6: an address text gives its canonical form, anything else the first
    // IPv6 address found. A failed lookup raises socket error 11001.
    virtual std::string ResolveHost(const std::string& Host, TIpVersion Version) = 0;

    // One lookup for whichever version the host has: "localhost", an IPv4
    // address, or a name with an IPv4 address gives IPv4 (as ResolveHost
    // would); an IPv6 address (canonical form) or a name with IPv6 addresses
    // only gives IPv6. A failed lookup raises socket error 11001.
    virtual TResolvedHost ResolveHostAnyVersion(const std::string& Host) = 0;

    // Opens a raw socket of the family for the IP protocol, asking the
    // kernel to stamp received datagrams (PacketInfo::ReceiveStampNs). IPv4 raw sockets
    // deliver every received datagram with its IPv4 header; IPv6 ones without.
    // Where raw sockets are refused, an ICMP (ICMPv6) socket falls back to the
    // system's ICMP datagram socket: it sends echo requests only, receives
    // only the echo replies and ICMP errors that answer them, and presents
    // those exactly as the raw socket would, the identifier of the request
    // included. When that is refused too it raises ENetAccessDenied (10013).
    virtual THandle AllocateRawSocket(TIpVersion Version, int Protocol) = 0;

    virtual void SetSocketOption(THandle Socket, TSocketOption Option, std::int32_t Value) = 0;

    // One wait of at most Milliseconds (negative: no limit, 0: poll) until a
    // datagram can be read. True when one can.
    virtual bool WaitReadable(THandle Socket, std::int32_t Milliseconds) = 0;

    // Reads one datagram into Buffer and returns its length. A datagram longer
    // than Buffer is consumed, its first bytes left in Buffer, and raises
    // ENetMessageTooLong (socket error 10040).
    virtual std::size_t ReceiveFrom(THandle Socket, std::span<std::uint8_t> Buffer,
                                    TPacketInfo& Info) = 0;

    // As ReceiveFrom, also reporting destination, interface and hop limit
    // (IPv6; the options Ipv6PacketInfo and Ipv6HopLimit must be on).
    virtual std::size_t ReceiveMessage(THandle Socket, std::span<std::uint8_t> Buffer,
                                       TIpVersion Version, TPacketInfo& Info) = 0;

    // Sends Data as one datagram to the address text; returns the bytes sent.
    // The platform's message-too-long failure raises ENetPackageSizeTooBig.
    virtual std::size_t SendTo(THandle Socket, const std::string& Address, std::uint16_t Port,
                               TIpVersion Version, std::span<const std::uint8_t> Data) = 0;

    // Wall-clock nanoseconds (as PacketInfo::ReceiveStampNs) read just
    // before the calling thread's last SendTo handed its datagram to the
    // system; 0 where the layer keeps none. Taken there, the time spent
    // above the socket stays out of round-trip times.
    virtual std::int64_t LastSendStampNs() { return 0; }

    // Shuts the socket down for sending and closes it.
    virtual void CloseSocket(THandle Socket) = 0;

    virtual std::uint32_t ProcessId() = 0;
};

// The process-wide socket layer over the operating system's sockets.
TSocketLayer& SystemSocketLayer();

}  // namespace harrowmark::platform
