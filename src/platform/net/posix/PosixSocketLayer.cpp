// The socket layer over Linux sockets.

#include "platform/Clock.h"
#include "platform/Process.h"
#include "platform/net/NetExceptions.h"
#include "platform/net/SocketLayer.h"
#include "platform/net/posix/IcmpDatagramSocket.h"
#include "platform/net/posix/MessageControl.h"
#include "platform/net/posix/SocketErrorMapping.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace harrowmark::platform {
namespace {

[[noreturn]] void RaiseErrno(int Errno)
{
    RaiseSocketError(SocketErrorFromErrno(Errno));
}

int Family(TIpVersion Version)
{
    return Version == TIpVersion::IPv4 ? AF_INET : AF_INET6;
}

std::uint16_t AddressPort(const sockaddr_storage& Address)
{
    if (Address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in&>(Address).sin_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in6&>(Address).sin6_port);
}

// Parses an address text of the family into Address; false when it is none.
bool ParseAddress(const std::string& Text, TIpVersion Version, std::uint16_t Port,
                  sockaddr_storage& Address, socklen_t& Length)
{
    // Clearing the whole storage keeps fields not set below, such as the IPv6 scope, at zero.
    Address = {};
    if (Version == TIpVersion::IPv4) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(Address);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(Port);
        Length = sizeof v4;
        // Family, port and length are filled in even for a text that does not parse, so only the
        // result tells whether Address is usable.
        return inet_pton(AF_INET, Text.c_str(), &v4.sin_addr) == 1;
    }
    auto& v6 = reinterpret_cast<sockaddr_in6&>(Address);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(Port);
    Length = sizeof v6;
    return inet_pton(AF_INET6, Text.c_str(), &v6.sin6_addr) == 1;
}

// The first address a lookup of Host gives, of the Family asked for (AF_INET,
// AF_INET6, or AF_UNSPEC for either, IPv4 first).
TResolvedHost LookUp(const std::string& Host, int Family)
{
    addrinfo hints{};
    hints.ai_family = Family;
    hints.ai_socktype = SOCK_DGRAM;  // one entry per address, not one per socket type
    addrinfo* found = nullptr;
    const int result = getaddrinfo(Host.c_str(), nullptr, &hints, &found);
    if (result != 0) {
        // errno goes along because EAI_SYSTEM leaves the real cause there.
        RaiseSocketError(SocketErrorFromResolver(result, errno));
    }
    // Frees the list on every way out, the exception at the end included.
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
    // The families form the outer loop, so with AF_UNSPEC an IPv4 entry wins even when the
    // resolver listed an IPv6 one before it.
    for (const int wanted : {AF_INET, AF_INET6}) {
        if (Family != AF_UNSPEC && Family != wanted) {
            continue;
        }
        for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
            if (entry->ai_family == wanted) {
                sockaddr_storage address{};
                std::memcpy(&address, entry->ai_addr, entry->ai_addrlen);
                return {AddressText(address), wanted == AF_INET ? TIpVersion::IPv4 : TIpVersion::IPv6};
            }
        }
    }
    RaiseSocketError(NetErrorHostNotFound);
}

int OptionLevel(TSocketOption Option)
{
    return Option == TSocketOption::IpTimeToLive ? IPPROTO_IP : IPPROTO_IPV6;
}

int OptionName(TSocketOption Option)
{
    switch (Option) {
    case TSocketOption::IpTimeToLive: return IP_TTL;
    case TSocketOption::Ipv6UnicastHops: return IPV6_UNICAST_HOPS;
    case TSocketOption::Ipv6PacketInfo: return IPV6_RECVPKTINFO;
    case TSocketOption::Ipv6HopLimit: return IPV6_RECVHOPLIMIT;
    }
    return -1;
}

// Kept per thread, so a thread reads the stamp of its own latest send without a lock, whichever
// socket that used; 0 until its first one.
thread_local std::int64_t LastSendStamp = 0;

// Hides from callers whether a handle is a raw socket or an ICMP datagram socket. FDatagrams holds
// only the latter, and a handle's absence from it selects the plain receive. An entry is made on
// allocation, takes the identifier from requests sent, supplies it to the receives and goes away
// on closing. FLock guards the table but is not held during a blocking call.
class TPosixSocketLayer final : public TSocketLayer {
public:
    std::string ResolveHost(const std::string& Host, TIpVersion Version) override
    {
        // An address of the other version is not returned here but goes to the lookup, which is
        // bound to the wanted family. So does "localhost" when IPv6 is asked for.
        if (const auto literal = Literal(Host); literal && literal->Version == Version) {
            return literal->Address;
        }
        return LookUp(Host, Family(Version)).Address;
    }

    TResolvedHost ResolveHostAnyVersion(const std::string& Host) override
    {
        if (const auto literal = Literal(Host)) {
            return *literal;
        }
        return LookUp(Host, AF_UNSPEC);
    }

    THandle AllocateRawSocket(TIpVersion Version, int Protocol) override
    {
        const int fd = socket(Family(Version), SOCK_RAW | SOCK_CLOEXEC, Protocol);
        if (fd >= 0) {
            RequestReceiveStamps(fd);
            return fd;
        }
        // Saved at once, because later calls may overwrite errno.
        const int refused = errno;
        const bool icmp = Protocol == (Version == TIpVersion::IPv4 ? int{IPPROTO_ICMP} : int{IPPROTO_ICMPV6});
        // Only a lack of permission on an ICMP socket leads to the datagram fallback; other
        // protocols and other errors are raised as they came.
        if (!icmp || (refused != EPERM && refused != EACCES)) {
            RaiseErrno(refused);
        }
        const int datagram = OpenIcmpDatagramSocket(Version);
        if (datagram < 0) {
            // Whatever errno the fallback left, the caller learns of the refused access that made
            // it necessary.
            throw ENetAccessDenied();
        }
        const std::scoped_lock lock(FLock);
        // The identifier stays zero until a request is sent.
        FDatagrams[datagram] = TDatagram{Version, {}};
        return datagram;
    }

    void SetSocketOption(THandle Socket, TSocketOption Option, std::int32_t Value) override
    {
        const int value = Value;
        if (setsockopt(Socket, OptionLevel(Option), OptionName(Option), &value, sizeof value) != 0) {
            RaiseErrno(errno);
        }
    }

    bool WaitReadable(THandle Socket, std::int32_t Milliseconds) override
    {
        TClock& clock = SystemClock();
        const std::uint32_t start = clock.TickCount();
        for (;;) {
            int timeout = -1;
            if (Milliseconds >= 0) {
                const std::uint32_t spent = ElapsedTicks(start, clock.TickCount());
                // The time left is worked out afresh after an interruption: of 1000 ms with 300
                // spent, 700 remain. The comparison comes first because a negative result would
                // make poll() wait without end. A wait of 0 ms still polls once.
                timeout = spent >= static_cast<std::uint32_t>(Milliseconds)
                              ? 0
                              : Milliseconds - static_cast<int>(spent);
            }
            pollfd entry{Socket, POLLIN, 0};
            const int ready = poll(&entry, 1, timeout);
            if (ready >= 0) {
                // poll() reports POLLERR unasked, so an ICMP error waiting on a datagram socket's
                // error queue counts as readable too, and the receive that follows can fetch it.
                return ready > 0;
            }
            if (errno != EINTR) {
                RaiseErrno(errno);
            }
        }
    }

    std::size_t ReceiveFrom(THandle Socket, std::span<std::uint8_t> Buffer, TPacketInfo& Info) override
    {
        if (const auto datagram = Datagram(Socket)) {
            return ReceiveIcmpDatagram(Socket, datagram->Version, datagram->Identifier, Buffer, Info);
        }
        return Receive(Socket, Buffer, false, Info);
    }

    std::size_t ReceiveMessage(THandle Socket, std::span<std::uint8_t> Buffer, TIpVersion Version,
                               TPacketInfo& Info) override
    {
        if (const auto datagram = Datagram(Socket)) {
            return ReceiveIcmpDatagram(Socket, datagram->Version, datagram->Identifier, Buffer, Info);
        }
        // Version decides only whether IPv6 control data is read. A raw IPv4 socket delivers the
        // IP header in the buffer, so its time to live is found there.
        return Receive(Socket, Buffer, Version == TIpVersion::IPv6, Info);
    }

    std::size_t SendTo(THandle Socket, const std::string& Address, std::uint16_t Port, TIpVersion Version,
                       std::span<const std::uint8_t> Data) override
    {
        sockaddr_storage to{};
        socklen_t length = 0;
        if (!ParseAddress(Address, Version, Port, to, length)) {
            RaiseSocketError(SocketErrorFromErrno(EDESTADDRREQ));
        }
        // Must come before sendto(): another thread could receive the reply before that call
        // returns and would then put back the previous identifier.
        RememberIdentifier(Socket, Data);
        ssize_t sent = -1;
        // Taken from the real-time clock, as the kernel's receive stamps are, so the two can be
        // subtracted. It is set once before the loop: a send repeated after a signal keeps the
        // first stamp, and a failed one leaves it changed.
        LastSendStamp = SystemClock().RealTimeNs();
        do {
            sent = sendto(Socket, Data.data(), Data.size(), 0, reinterpret_cast<sockaddr*>(&to), length);
        } while (sent < 0 && errno == EINTR);
        if (sent < 0) {
            // An oversized datagram gets its own exception, so callers can tell it from other send
            // failures.
            if (errno == EMSGSIZE) {
                throw ENetPackageSizeTooBig();
            }
            RaiseErrno(errno);
        }
        if (static_cast<std::size_t>(sent) < Data.size()) {
            throw ENetNotAllBytesSent();
        }
        return static_cast<std::size_t>(sent);
    }

    void CloseSocket(THandle Socket) override
    {
        {
            // The entry goes before the descriptor is closed. After close() the kernel may give
            // the same number to a socket opened by another thread, and a late erase would remove
            // that socket's entry.
            const std::scoped_lock lock(FLock);
            FDatagrams.erase(Socket);
        }
        shutdown(Socket, SHUT_WR);  // raw sockets are not connected: a failure here is expected
        close(Socket);
    }

    std::uint32_t ProcessId() override { return CurrentProcessId(); }

    std::int64_t LastSendStampNs() override { return LastSendStamp; }

private:
    // What Host gives without a lookup: "localhost" (IPv4), an IPv4 address
    // (itself) or an IPv6 address (its canonical form).
    static std::optional<TResolvedHost> Literal(const std::string& Host)
    {
        sockaddr_storage address{};
        socklen_t length = 0;
        if (strcasecmp(Host.c_str(), "localhost") == 0) {
            return TResolvedHost{"127.0.0.1", TIpVersion::IPv4};
        }
        if (ParseAddress(Host, TIpVersion::IPv4, 0, address, length)) {
            // Returned as given, while the IPv6 case below goes through the binary form, so
            // 0:0:0:0:0:0:0:1 comes back as ::1.
            return TResolvedHost{Host, TIpVersion::IPv4};
        }
        if (ParseAddress(Host, TIpVersion::IPv6, 0, address, length)) {
            return TResolvedHost{AddressText(address), TIpVersion::IPv6};
        }
        return std::nullopt;
    }

    // An ICMP datagram socket opened in place of a refused raw one, and the
    // identifier of the last request sent on it (the kernel replaces it).
    struct TDatagram {
        TIpVersion Version;
        // Kept as the two bytes lay in the request, so no byte-order conversion is needed when
        // they are put back.
        std::array<std::uint8_t, 2> Identifier;
    };
    std::mutex FLock;
    std::unordered_map<THandle, TDatagram> FDatagrams;

    std::optional<TDatagram> Datagram(THandle Socket)
    {
        const std::scoped_lock lock(FLock);
        const auto found = FDatagrams.find(Socket);
        // Hands out a copy, so the caller can block in a receive after the lock is released and a
        // concurrent close cannot pull the entry away.
        return found == FDatagrams.end() ? std::nullopt : std::optional(found->second);
    }

    void RememberIdentifier(THandle Socket, std::span<const std::uint8_t> Request)
    {
        const std::scoped_lock lock(FLock);
        const auto found = FDatagrams.find(Socket);
        // An ICMP echo header has type, code and a two-byte checksum before the identifier, which
        // therefore fills bytes 4 and 5. A request too short to hold it leaves the remembered one
        // alone, and raw sockets have no entry to change.
        if (found != FDatagrams.end() && Request.size() >= 6) {
            found->second.Identifier = {Request[4], Request[5]};
        }
    }

    // One recvmsg(); MSG_TRUNC reveals a datagram that did not fit, which
    // Linux would otherwise cut short without a word.
    static std::size_t Receive(THandle Socket, std::span<std::uint8_t> Buffer, bool WithControl,
                               TPacketInfo& Info)
    {
        sockaddr_storage from{};
        // The alignment lets the CMSG macros read headers in place.
        alignas(cmsghdr) unsigned char control[256];
        msghdr message{};
        // Control data always comes: it carries the receive stamp.
        const ssize_t got = ReceiveWithControl(Socket, Buffer, from, control, MSG_TRUNC, message);
        if (got < 0) {
            RaiseErrno(errno);
        }
        // With MSG_TRUNC the call returns the datagram's full length: 1600 bytes into a buffer of
        // 1500 give 1600. The exception comes before Info is filled, so its fields keep their
        // earlier values.
        if (static_cast<std::size_t>(got) > Buffer.size() || (message.msg_flags & MSG_TRUNC) != 0) {
            throw ENetMessageTooLong(Buffer.size());
        }
        Info.SourceIP = AddressText(from);
        Info.SourcePort = AddressPort(from);
        if (WithControl) {
            ReadIPv6ControlData(message, Info);
        }
        ReadReceiveStamp(message, Info);
        return static_cast<std::size_t>(got);
    }
};

}  // namespace

TSocketLayer& SystemSocketLayer()
{
    // Built on the first call, which C++ makes safe when several threads arrive together. All
    // callers share this one object and so its socket table.
    static TPosixSocketLayer layer;
    return layer;
}

}  // namespace harrowmark::platform
