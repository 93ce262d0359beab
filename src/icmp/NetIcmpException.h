#pragma once
// Errors of the echo client about what it received.

#include "platform/net/Net.h"

namespace harrowmark::icmp {

class ENetIcmpException : public platform::ENetException {
public:
    using platform::ENetException::ENetException;
};

// The socket layer's errors under the client's namespace.
using platform::ENetConnClosedGracefully;
using platform::ENetException;
using platform::ENetNotAllBytesSent;
using platform::ENetNotASocket;
using platform::ENetPackageSizeTooBig;
using platform::ENetSocketError;

}  // namespace harrowmark::icmp
