/*
 * Opens a raw socket on demand and passes single datagrams through it. The Send forms funnel into
 * the one taking host, port and bytes; that one and ReceiveBuffer both obtain the socket from
 * Binding, which opens it if none is allocated. Protocol and TTL are read at that moment, so a
 * later SetProtocol or SetTTL reaches the socket only after it has been closed and opened again.
 */
#include "icmp/NetRawBase.h"

#include <span>

namespace harrowmark::icmp {
namespace {

// 7-bit ASCII: bytes above 127 become '?'.
TNetBytes AsciiBytes(const std::string& AData)
{
    TNetBytes bytes(AData.begin(), AData.end());
    for (auto& byte : bytes) {
        // Works per byte and keeps the length: a two-byte UTF-8 character (C3 A9) goes out as two
        // question marks.
        if (byte > 0x7F) {
            byte = '?';
        }
    }
    return bytes;
}

}  // namespace

TNetRawBase::TNetRawBase(platform::TSocketLayer& Sockets) : FBinding(Sockets) {}

TNetSocketHandle& TNetRawBase::Binding()
{
    if (FBinding.HandleAllocated()) {
        return FBinding;
    }
    if (FBinding.IPVersion() == Net_IPv4) {
        FBinding.AllocateSocket(FProtocol);
        FBinding.SetSockOpt(platform::TSocketOption::IpTimeToLive, FTTL);
    } else {
        FBinding.AllocateSocket(FProtocolIPv6);
        FBinding.SetSockOpt(platform::TSocketOption::Ipv6PacketInfo, 1);
        FBinding.SetSockOpt(platform::TSocketOption::Ipv6UnicastHops, FTTL);
        FBinding.SetSockOpt(platform::TSocketOption::Ipv6HopLimit, 1);
    }
    return FBinding;
}

std::size_t TNetRawBase::ReceiveBuffer(TNetBytes& VBuffer, std::int32_t ATimeOut)
{
    // If ReceiveTimeout is negative too, Readable waits without limit.
    if (ATimeOut < 0) {
        ATimeOut = FReceiveTimeout;
    }
    // Tested before Binding(), so an empty buffer opens no socket.
    if (VBuffer.empty()) {
        return 0;
    }
    TNetSocketHandle& binding = Binding();
    if (!Readable(binding, ATimeOut)) {
        return 0;
    }
    TNetPacketInfo info;
    const std::size_t got = binding.IPVersion() == Net_IPv4
                                ? Sockets().ReceiveFrom(binding.Handle(), VBuffer, info)
                                : Sockets().ReceiveMessage(binding.Handle(), VBuffer, Net_IPv6, info);
    // Stored only after the receive has returned: a timeout or an exception leaves the previous
    // packet's information in place.
    FPacketInfo = std::move(info);
    return got;
}

void TNetRawBase::Send(const std::string& AData)
{
    Send(FHost, FPort, AData);
}

void TNetRawBase::Send(const TNetBytes& ABuffer)
{
    Send(FHost, FPort, ABuffer);
}

void TNetRawBase::Send(const std::string& AHost, std::uint16_t APort, const std::string& AData)
{
    Send(AHost, APort, AsciiBytes(AData));
}

void TNetRawBase::Send(const std::string& AHost, std::uint16_t APort, const TNetBytes& ABuffer)
{
    const TNetIPVersion version = FBinding.IPVersion();
    const std::string address = Sockets().ResolveHost(AHost, version);
    TNetSocketHandle& binding = Binding();
    Sockets().SendTo(binding.Handle(), address, APort, version, std::span<const std::uint8_t>(ABuffer));
}

}  // namespace harrowmark::icmp
