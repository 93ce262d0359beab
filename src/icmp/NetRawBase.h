#pragma once
// The raw-socket component: one socket, opened on demand for an IP protocol,
// that sends byte buffers to a host and receives single datagrams with a
// timeout. Used from one thread at a time; the socket layer passed in must
// outlive the component.

#include "icmp/NetBytes.h"
#include "icmp/NetSocketHandle.h"

#include <cstdint>
#include <string>

namespace harrowmark::icmp {

using TNetPacketInfo = platform::TPacketInfo;

class TNetRawBase {
public:
    explicit TNetRawBase(platform::TSocketLayer& Sockets = platform::SystemSocketLayer());
    virtual ~TNetRawBase() = default;
    TNetRawBase(const TNetRawBase&) = delete;
    TNetRawBase& operator=(const TNetRawBase&) = delete;

    // The socket; opens it when it is not allocated (IPv4: raw socket for
    // Protocol with the time to live TTL; IPv6: raw socket for ProtocolIPv6
    // with hop limit TTL and packet information and hop limit reporting on).
    TNetSocketHandle& Binding();

    const std::string& Host() const noexcept { return FHost; }
    virtual void SetHost(const std::string& Value) { FHost = Value; }
    std::uint16_t Port() const noexcept { return FPort; }
    void SetPort(std::uint16_t Value) noexcept { FPort = Value; }
    std::int32_t ReceiveTimeout() const noexcept { return FReceiveTimeout; }
    void SetReceiveTimeout(std::int32_t Value) noexcept { FReceiveTimeout = Value; }
    std::int32_t Protocol() const noexcept { return FProtocol; }
    void SetProtocol(std::int32_t Value) noexcept { FProtocol = Value; }
    std::int32_t ProtocolIPv6() const noexcept { return FProtocolIPv6; }
    void SetProtocolIPv6(std::int32_t Value) noexcept { FProtocolIPv6 = Value; }
    std::int32_t TTL() const noexcept { return FTTL; }
    void SetTTL(std::int32_t Value) noexcept { FTTL = Value; }

    // Filled by each successful receive.
    const TNetPacketInfo& PacketInfo() const noexcept { return FPacketInfo; }

    // Reads one datagram into VBuffer within ATimeOut ms (negative: the
    // ReceiveTimeout) and returns its length, 0 when none came in time or
    // VBuffer is empty. A datagram longer than VBuffer raises socket error 10040.
    std::size_t ReceiveBuffer(TNetBytes& VBuffer, std::int32_t ATimeOut = -1);

    // Text forms send the text as 7-bit ASCII; forms without a host use Host and Port.
    virtual void Send(const std::string& AData);
    virtual void Send(const TNetBytes& ABuffer);
    virtual void Send(const std::string& AHost, std::uint16_t APort, const std::string& AData);
    virtual void Send(const std::string& AHost, std::uint16_t APort, const TNetBytes& ABuffer);

    // The socket handle without opening it.
    TNetSocketHandle& SocketHandle() noexcept { return FBinding; }
    const TNetSocketHandle& SocketHandle() const noexcept { return FBinding; }

protected:
    platform::TSocketLayer& Sockets() const noexcept { return FBinding.Sockets(); }

private:
    TNetSocketHandle FBinding;
    std::string FHost;
    std::uint16_t FPort = 0;
    std::int32_t FReceiveTimeout = 0;
    std::int32_t FProtocol = 255;
    std::int32_t FProtocolIPv6 = 58;
    std::int32_t FTTL = 128;
    TNetPacketInfo FPacketInfo;
};

// Adds IPVersion, kept in the socket handle.
class TNetRawClient : public TNetRawBase {
public:
    using TNetRawBase::TNetRawBase;

    TNetIPVersion IPVersion() const noexcept { return SocketHandle().IPVersion(); }
    // Raises "Cannot change IPVersion when connected" while the socket is open.
    void SetIPVersion(TNetIPVersion Value) { SocketHandle().SetIPVersion(Value); }
};

}  // namespace harrowmark::icmp
