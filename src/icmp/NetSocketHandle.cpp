/*
 * Holds one raw socket from allocation to close and waits for data on it. The stored handle
 * doubles as the open/closed state: InvalidHandle means closed, and both the IP version guard and
 * the wait rely on it. Readable waits in one go, or in slices when the current thread has a
 * TNetAntiFreeze, whose AfterSlice runs between them.
 */
#include "icmp/NetSocketHandle.h"

#include "icmp/NetAntiFreeze.h"
#include "platform/net/Net.h"

#include <algorithm>

namespace harrowmark::icmp {

TNetSocketHandle::TNetSocketHandle(platform::TSocketLayer& Sockets) : FSockets(Sockets) {}

TNetSocketHandle::~TNetSocketHandle()
{
    CloseSocket();
}

void TNetSocketHandle::AllocateSocket(int Protocol)
{
    // Clears the handle first, so an exception from AllocateRawSocket leaves this object
    // unallocated.
    CloseSocket();
    FHandle = FSockets.AllocateRawSocket(FIPVersion, Protocol);
}

void TNetSocketHandle::SetSockOpt(platform::TSocketOption Option, std::int32_t Value)
{
    FSockets.SetSocketOption(FHandle, Option, Value);
}

void TNetSocketHandle::CloseSocket()
{
    if (HandleAllocated()) {
        const auto handle = FHandle;
        // Cleared before the close call, so an exception from it cannot lead to a second close of
        // the same handle in the destructor.
        FHandle = platform::TSocketLayer::InvalidHandle;
        FSockets.CloseSocket(handle);
    }
}

void TNetSocketHandle::SetIPVersion(TNetIPVersion Value)
{
    if (Value == FIPVersion) {
        return;
    }
    if (HandleAllocated()) {
        throw platform::ENetException("Cannot change IPVersion when connected");
    }
    FIPVersion = Value;
}

namespace {

// One slice of a wait; a window handler run after the last slice may have
// closed the socket.
bool WaitSlice(TNetSocketHandle& Binding, std::int32_t Milliseconds)
{
    if (!Binding.HandleAllocated()) {
        throw platform::ENetConnClosedGracefully();
    }
    return Binding.Sockets().WaitReadable(Binding.Handle(), Milliseconds);
}

}  // namespace

bool Readable(TNetSocketHandle& Binding, std::int32_t Milliseconds)
{
    TNetAntiFreeze* freeze = TNetAntiFreeze::ForCurrentThread();
    if (freeze == nullptr) {
        return WaitSlice(Binding, Milliseconds < 0 ? -1 : Milliseconds);
    }
    // At least 1 ms: with a slice of 0, remaining would not shrink and a timed wait would not end.
    const std::int32_t slice = std::max<std::int32_t>(freeze->IdleTimeOut, 1);
    std::int32_t remaining = Milliseconds;
    // 250 ms with a slice of 100 waits 100, 100 and then, after the loop, 50. A negative limit
    // leaves the loop only through readable data or an exception.
    while (Milliseconds < 0 || remaining > slice) {
        const bool readable = WaitSlice(Binding, slice);
        freeze->AfterSlice(readable);
        if (readable) {
            return true;
        }
        if (Milliseconds >= 0) {
            remaining -= slice;
        }
    }
    const bool readable = WaitSlice(Binding, remaining);
    freeze->AfterSlice(readable);
    return readable;
}

}  // namespace harrowmark::icmp
