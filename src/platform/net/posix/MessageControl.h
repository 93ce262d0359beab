#pragma once
// What a receive reports beside the bytes: the address texts of socket
// addresses and the control data of IPv6 datagrams.

#include "platform/net/SocketLayer.h"

#include <cstdint>
#include <span>
#include <string>
#include <sys/socket.h>

namespace harrowmark::platform {

// One recvmsg() into Buffer, retried when a signal interrupts it: the sender
// goes to From, control data to Control (none when it is empty), and Message
// tells what came. -1 with errno set on failure.
ssize_t ReceiveWithControl(int Socket, std::span<std::uint8_t> Buffer, sockaddr_storage& From,
                           std::span<unsigned char> Control, int Flags, msghdr& Message);

// The address of an IPv4 or IPv6 socket address as text; empty for others.
std::string AddressText(const sockaddr_storage& Address);

// Fills DestIP and DestIF (IPV6_PKTINFO) and TTL (IPV6_HOPLIMIT) from the
// control data of a received message; other entries are passed over.
void ReadIPv6ControlData(msghdr& Message, TPacketInfo& Info);

// Asks the kernel to stamp each datagram the socket receives; a socket that
// refuses goes without (the stamps only refine round-trip times).
void RequestReceiveStamps(int Socket);

// Fills ReceiveStampNs from the SCM_TIMESTAMPNS entry, when there is one.
void ReadReceiveStamp(msghdr& Message, TPacketInfo& Info);

}  // namespace harrowmark::platform
