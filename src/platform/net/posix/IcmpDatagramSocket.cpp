/*
 * Opens ICMP datagram sockets and makes what they deliver look like the datagrams of a raw socket.
 * The options set at opening make the kernel report addresses, time to live and ICMP errors as
 * control data beside each message. A receive looks at the socket's error queue first and then at
 * its ordinary queue, gathers bytes and control data into one TIcmpMessage, puts the caller's
 * identifier back and rebuilds the headers the kernel removed. IPv4 results start with an IP
 * header, IPv6 results with the ICMPv6 header.
 */
#include "platform/net/posix/IcmpDatagramSocket.h"

#include "platform/net/NetExceptions.h"
#include "platform/net/posix/MessageControl.h"
#include "platform/net/posix/SocketErrorMapping.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace harrowmark::platform {
namespace {

using TBytes = std::vector<std::uint8_t>;

// One more than the 65535 bytes an IPv4 datagram can have, so the read itself cuts none short; the
// caller's smaller buffer is dealt with at the end of ReceiveIcmpDatagram.
constexpr std::size_t LargestDatagram = 65536;
constexpr std::uint8_t ProtocolIcmp = 1;
constexpr std::uint8_t ProtocolIcmp6 = 58;

// One message read from the socket: an echo reply, or the quoted request of
// an error, with what the kernel reported beside it.
struct TIcmpMessage {
    // Starts at the ICMP header in both cases: that of the reply, or that of the quoted request.
    TBytes Bytes;
    sockaddr_storage Peer{};  // reply: its sender; error: the request's destination
    bool IsError = false;
    sock_extended_err Error{};
    sockaddr_storage Offender{};  // error: the router or host that sent it
    in_addr Local4{};             // IPv4: the address the message came to
    std::uint8_t Ttl = 0;         // IPv4: its time to live
    // Its receive stamp is filled and used for IPv4 as well.
    TPacketInfo Info;             // IPv6: destination, interface and hop limit
};

// Network byte order, high byte first: 0x0578 is appended as 05 78. Bits above the low 16 are
// dropped.
void AppendWord16(TBytes& Out, std::uint32_t Value)
{
    Out.push_back(static_cast<std::uint8_t>(Value >> 8));
    Out.push_back(static_cast<std::uint8_t>(Value));
}

void AppendWord32(TBytes& Out, std::uint32_t Value)
{
    AppendWord16(Out, Value >> 16);
    AppendWord16(Out, Value & 0xFFFF);
}

// Copies the bytes as they lie in memory, which suits addresses, since the socket structures hold
// them in network order already.
void AppendRaw(TBytes& Out, const void* Data, std::size_t Length)
{
    const auto* bytes = static_cast<const std::uint8_t*>(Data);
    Out.insert(Out.end(), bytes, bytes + Length);
}

const in_addr& Address4(const sockaddr_storage& Address)
{
    return reinterpret_cast<const sockaddr_in&>(Address).sin_addr;
}

const in6_addr& Address6(const sockaddr_storage& Address)
{
    return reinterpret_cast<const sockaddr_in6&>(Address).sin6_addr;
}

// An IPv4 header without options; its checksum, identification and type of
// service are zero, since the echo client reads none of them.
void AppendIPv4Header(TBytes& Out, std::size_t PayloadLength, std::uint8_t Ttl, const in_addr& Source,
                      const in_addr& Destination)
{
    // Version 4 and a header length of 5 words of 4 bytes, the 20 bytes counted in the total
    // length below.
    Out.push_back(0x45);
    Out.push_back(0);
    AppendWord16(Out, static_cast<std::uint32_t>(20 + PayloadLength));
    AppendWord32(Out, 0);
    Out.push_back(Ttl);
    Out.push_back(ProtocolIcmp);
    AppendWord16(Out, 0);
    AppendRaw(Out, &Source, sizeof Source);
    AppendRaw(Out, &Destination, sizeof Destination);
}

void AppendIPv6Header(TBytes& Out, std::size_t PayloadLength, const in6_addr& Source,
                      const in6_addr& Destination)
{
    AppendWord32(Out, 0x60000000);
    // Unlike the IPv4 total length, this one leaves out the IP header itself.
    AppendWord16(Out, static_cast<std::uint32_t>(PayloadLength));
    Out.push_back(ProtocolIcmp6);
    Out.push_back(0);
    AppendRaw(Out, &Source, sizeof Source);
    AppendRaw(Out, &Destination, sizeof Destination);
}

// The error's own ICMP header. Its second word comes in host order as the
// kernel's info: the MTU, gateway or ICMPv6 pointer whole, but of an IPv4
// parameter problem only the pointer, which is the word's first byte.
void AppendErrorHeader(TBytes& Out, const sock_extended_err& Error, TIpVersion Version)
{
    constexpr std::uint8_t ParameterProblem = 12;
    Out.push_back(Error.ee_type);
    Out.push_back(Error.ee_code);
    AppendWord16(Out, 0);
    const bool pointerOnly = Version == TIpVersion::IPv4 && Error.ee_type == ParameterProblem;
    // A pointer of 20 becomes 0x14000000 and is appended as 14 00 00 00, while an MTU of 1400
    // keeps its place as 00 00 05 78.
    AppendWord32(Out, pointerOnly ? Error.ee_info << 24 : Error.ee_info);
}

void ReadControlData(msghdr& Message, TIpVersion Version, TIcmpMessage& Into)
{
    for (cmsghdr* c = CMSG_FIRSTHDR(&Message); c != nullptr; c = CMSG_NXTHDR(&Message, c)) {
        const bool v4 = c->cmsg_level == SOL_IP;
        if ((v4 && c->cmsg_type == IP_RECVERR) || (c->cmsg_level == SOL_IPV6 && c->cmsg_type == IPV6_RECVERR)) {
            if (c->cmsg_len < CMSG_LEN(sizeof(sock_extended_err))) {
                continue;
            }
            const auto* error = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
            std::memcpy(&Into.Error, error, sizeof Into.Error);
            const std::size_t room = c->cmsg_len - CMSG_LEN(sizeof(sock_extended_err));
            // The offender's address lies directly behind the error structure in the control
            // buffer, so the macro needs the pointer into that buffer, not the copy in Into.Error.
            // The length is capped by what the control message holds and by the address size of
            // the version.
            std::memcpy(&Into.Offender, SO_EE_OFFENDER(error),
                        std::min(room, Version == TIpVersion::IPv4 ? sizeof(sockaddr_in) : sizeof(sockaddr_in6)));
            Into.IsError = true;
        } else if (v4 && c->cmsg_type == IP_TTL && c->cmsg_len >= CMSG_LEN(sizeof(int))) {
            int ttl = 0;
            std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
            Into.Ttl = static_cast<std::uint8_t>(ttl);
        } else if (v4 && c->cmsg_type == IP_PKTINFO && c->cmsg_len >= CMSG_LEN(sizeof(in_pktinfo))) {
            in_pktinfo info{};
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            Into.Local4 = info.ipi_addr;
        }
    }
    if (Version == TIpVersion::IPv6) {
        ReadIPv6ControlData(Message, Into.Info);
    }
    ReadReceiveStamp(Message, Into.Info);
}

// One recvmsg() with Flags; false when the error queue was asked and is empty.
bool ReadMessage(int Socket, int Flags, TIpVersion Version, TIcmpMessage& Into)
{
    Into.Bytes.assign(LargestDatagram, 0);
    // The control headers are read in place through cmsghdr pointers, hence the alignment.
    alignas(cmsghdr) unsigned char control[512];
    msghdr message{};
    const ssize_t got = ReceiveWithControl(Socket, Into.Bytes, Into.Peer, control, Flags, message);
    if (got < 0) {
        // Only for the error queue does "would block" mean nothing is there; on an ordinary
        // receive it is raised like any other failure.
        if ((Flags & MSG_ERRQUEUE) != 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return false;
        }
        RaiseSocketError(SocketErrorFromErrno(errno));
    }
    // From here size() is the length received, on which the header lengths and the identifier's
    // bounds check rely.
    Into.Bytes.resize(static_cast<std::size_t>(got));
    ReadControlData(message, Version, Into);
    return true;
}

TBytes RebuildIPv4(const TIcmpMessage& Message, TPacketInfo& Info)
{
    TBytes out;
    if (!Message.IsError) {
        AppendIPv4Header(out, Message.Bytes.size(), Message.Ttl, Address4(Message.Peer), Message.Local4);
        Info.SourceIP = AddressText(Message.Peer);
    } else {
        // An error is laid out as outer IP header (20), ICMP header (8), inner IP header (20) and
        // quoted request. For 64 quoted bytes, quoted is 84, the outer payload 92 and the whole
        // datagram 112.
        const std::size_t quoted = 20 + Message.Bytes.size();
        AppendIPv4Header(out, 8 + quoted, Message.Ttl, Address4(Message.Offender), Message.Local4);
        AppendErrorHeader(out, Message.Error, TIpVersion::IPv4);
        // The inner header belongs to our own request, so the addresses run from us to the host it
        // was meant for, not from the offender to us. Its time to live is not reported and stays
        // 0.
        AppendIPv4Header(out, Message.Bytes.size(), 0, Message.Local4, Address4(Message.Peer));
        Info.SourceIP = AddressText(Message.Offender);
    }
    out.insert(out.end(), Message.Bytes.begin(), Message.Bytes.end());
    return out;
}

TBytes RebuildIPv6(const TIcmpMessage& Message, TPacketInfo& Info)
{
    // Copied first, because the inner header below takes our own address from DestIP and SourceIP
    // is set afterwards.
    Info = Message.Info;
    TBytes out;
    if (!Message.IsError) {
        Info.SourceIP = AddressText(Message.Peer);
    } else {
        AppendErrorHeader(out, Message.Error, TIpVersion::IPv6);
        in6_addr local{};
        inet_pton(AF_INET6, Info.DestIP.c_str(), &local);
        AppendIPv6Header(out, Message.Bytes.size(), local, Address6(Message.Peer));
        Info.SourceIP = AddressText(Message.Offender);
    }
    out.insert(out.end(), Message.Bytes.begin(), Message.Bytes.end());
    return out;
}

}  // namespace

int OpenIcmpDatagramSocket(TIpVersion Version)
{
    const bool v4 = Version == TIpVersion::IPv4;
    const int protocol = v4 ? int{IPPROTO_ICMP} : int{IPPROTO_ICMPV6};
    const int fd = socket(v4 ? AF_INET : AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        return -1;
    }
    const int on = 1;
    const auto set = [fd, &on](int Level, int Name) { return setsockopt(fd, Level, Name, &on, sizeof on) == 0; };
    // The chain stops at the first option refused, so errno still tells of that one. All three are
    // required, as the rebuilding draws on what they report.
    const bool ready = v4 ? set(SOL_IP, IP_RECVERR) && set(SOL_IP, IP_RECVTTL) && set(SOL_IP, IP_PKTINFO)
                          : set(SOL_IPV6, IPV6_RECVERR) && set(SOL_IPV6, IPV6_RECVPKTINFO) && set(SOL_IPV6, IPV6_RECVHOPLIMIT);
    if (!ready) {
        // close may change errno, and the caller is to see why the option was refused.
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    RequestReceiveStamps(fd);
    return fd;
}

std::size_t ReceiveIcmpDatagram(int Socket, TIpVersion Version, std::array<std::uint8_t, 2> Identifier,
                                std::span<std::uint8_t> Buffer, TPacketInfo& Info)
{
    // Errors first: one waiting there makes the socket readable too, and a
    // plain receive would report it as a failure of its own.
    TIcmpMessage message;
    if (ReadMessage(Socket, MSG_ERRQUEUE | MSG_DONTWAIT, Version, message)) {
        const std::uint8_t origin = message.Error.ee_origin;
        // Only errors that arrived as ICMP or ICMPv6 messages can be rebuilt as datagrams. Others,
        // such as one raised by the local system, become exceptions with their own errno, or EIO
        // when no error details came along.
        if (!message.IsError || (origin != SO_EE_ORIGIN_ICMP && origin != SO_EE_ORIGIN_ICMP6)) {
            RaiseSocketError(SocketErrorFromErrno(message.IsError ? static_cast<int>(message.Error.ee_errno) : EIO));
        }
    } else {
        // Without MSG_DONTWAIT this blocks until a message arrives, as the socket is opened in
        // blocking mode.
        ReadMessage(Socket, 0, Version, message);
    }
    if (message.Bytes.size() >= 6) {
        // The kernel puts an identifier of its own into requests sent over such a socket. Bytes 4
        // and 5 of the echo header hold it, in a reply and in a quoted request alike, so this is
        // done before headers are put in front and shift them.
        std::copy(Identifier.begin(), Identifier.end(), message.Bytes.begin() + 4);
    }
    TPacketInfo info;
    const TBytes datagram = Version == TIpVersion::IPv4 ? RebuildIPv4(message, info) : RebuildIPv6(message, info);
    info.ReceiveStampNs = message.Info.ReceiveStampNs;
    // Copied before the length check, so that a datagram of 84 bytes leaves its first 60 in a
    // buffer of 60 when the exception is thrown. Info is then left as the caller passed it.
    std::copy_n(datagram.begin(), std::min(datagram.size(), Buffer.size()), Buffer.begin());
    if (datagram.size() > Buffer.size()) {
        throw ENetMessageTooLong(Buffer.size());
    }
    Info = std::move(info);
    return datagram.size();
}

}  // namespace harrowmark::platform
