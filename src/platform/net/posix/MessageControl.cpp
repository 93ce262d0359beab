/*
 * Wraps recvmsg() and turns what it leaves beside the payload into TPacketInfo fields. The receive
 * fills the caller's sender and control buffers and describes them in a msghdr, which the control
 * readers then walk entry by entry. That msghdr points into those buffers, so they must outlive
 * the reads. A receive stamp can be found only if the socket was asked for stamps before the
 * datagram came.
 */
#include "platform/net/posix/MessageControl.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>

namespace harrowmark::platform {

ssize_t ReceiveWithControl(int Socket, std::span<std::uint8_t> Buffer, sockaddr_storage& From,
                           std::span<unsigned char> Control, int Flags, msghdr& Message)
{
    iovec io{Buffer.data(), Buffer.size()};
    Message = {};
    Message.msg_name = &From;
    Message.msg_namelen = sizeof From;
    Message.msg_iov = &io;
    Message.msg_iovlen = 1;
    Message.msg_control = Control.empty() ? nullptr : Control.data();
    Message.msg_controllen = Control.size();
    ssize_t got = -1;
    do {
        got = recvmsg(Socket, &Message, Flags);
    } while (got < 0 && errno == EINTR);
    Message.msg_iov = nullptr;  // io lives no longer than this call
    Message.msg_iovlen = 0;
    return got;
}

std::string AddressText(const sockaddr_storage& Address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (Address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(Address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    } else if (Address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(Address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    }
    return text;
}

void ReadIPv6ControlData(msghdr& Message, TPacketInfo& Info)
{
    for (cmsghdr* c = CMSG_FIRSTHDR(&Message); c != nullptr; c = CMSG_NXTHDR(&Message, c)) {
        if (c->cmsg_level != IPPROTO_IPV6) {
            continue;
        }
        // The length test keeps the copy inside the entry: one too short for the structure is
        // passed over and its fields in Info stay as they were.
        if (c->cmsg_type == IPV6_PKTINFO && c->cmsg_len >= CMSG_LEN(sizeof(in6_pktinfo))) {
            in6_pktinfo pktinfo{};
            // Copied out rather than cast, because CMSG_DATA() need not be aligned for the
            // structure.
            std::memcpy(&pktinfo, CMSG_DATA(c), sizeof pktinfo);
            char text[INET6_ADDRSTRLEN] = {};
            inet_ntop(AF_INET6, &pktinfo.ipi6_addr, text, sizeof text);
            Info.DestIP = text;
            Info.DestIF = pktinfo.ipi6_ifindex;
        } else if (c->cmsg_type == IPV6_HOPLIMIT && c->cmsg_len >= CMSG_LEN(sizeof(int))) {
            int hops = 0;
            std::memcpy(&hops, CMSG_DATA(c), sizeof hops);
            Info.TTL = static_cast<std::uint8_t>(hops);
        }
    }
}

void RequestReceiveStamps(int Socket)
{
    const int on = 1;
    setsockopt(Socket, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
}

void ReadReceiveStamp(msghdr& Message, TPacketInfo& Info)
{
    for (cmsghdr* c = CMSG_FIRSTHDR(&Message); c != nullptr; c = CMSG_NXTHDR(&Message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS && c->cmsg_len >= CMSG_LEN(sizeof(timespec))) {
            timespec stamp{};
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            // Seconds are widened before the multiplication, so the product is formed in 64 bits:
            // 2 s and 5 ns give 2000000005.
            Info.ReceiveStampNs = static_cast<std::int64_t>(stamp.tv_sec) * 1000000000 + stamp.tv_nsec;
        }
    }
}

}  // namespace harrowmark::platform
