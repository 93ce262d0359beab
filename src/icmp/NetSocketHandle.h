#pragma once
// The one socket of a raw-socket component: the operating-system handle,
// whether it is allocated, and its IP version. Owns the handle: the
// destructor closes it. Not thread-safe.

#include "platform/net/Net.h"

#include <cstdint>

namespace harrowmark::icmp {

using TNetIPVersion = platform::TIpVersion;
inline constexpr TNetIPVersion Net_IPv4 = platform::TIpVersion::IPv4;
inline constexpr TNetIPVersion Net_IPv6 = platform::TIpVersion::IPv6;

class TNetSocketHandle {
public:
    explicit TNetSocketHandle(platform::TSocketLayer& Sockets);
    ~TNetSocketHandle();
    TNetSocketHandle(const TNetSocketHandle&) = delete;
    TNetSocketHandle& operator=(const TNetSocketHandle&) = delete;

    // Closes a socket already held, then opens a raw one of IPVersion().
    void AllocateSocket(int Protocol);
    void SetSockOpt(platform::TSocketOption Option, std::int32_t Value);
    // If allocated: shuts the socket down for sending, closes it.
    void CloseSocket();

    bool HandleAllocated() const noexcept { return FHandle != platform::TSocketLayer::InvalidHandle; }
    platform::TSocketLayer::THandle Handle() const noexcept { return FHandle; }
    platform::TSocketLayer& Sockets() const noexcept { return FSockets; }

    TNetIPVersion IPVersion() const noexcept { return FIPVersion; }
    // Raises ENetException "Cannot change IPVersion when connected" while allocated.
    void SetIPVersion(TNetIPVersion Value);

private:
    platform::TSocketLayer& FSockets;
    platform::TSocketLayer::THandle FHandle = platform::TSocketLayer::InvalidHandle;
    TNetIPVersion FIPVersion = Net_IPv4;
};

// Waits until the socket is readable, at most Milliseconds (-1 and -2: no
// limit), in slices through the application's TNetAntiFreeze when there is
// one. Raises ENetConnClosedGracefully when the socket is closed as a slice
// starts (a window handler run during the wait may close it).
bool Readable(TNetSocketHandle& Binding, std::int32_t Milliseconds);

}  // namespace harrowmark::icmp
