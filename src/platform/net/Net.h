#pragma once
// The operating system's socket services, the one header the layers above
// include for them: the socket interface and its errors, TCP connections,
// UDP exchanges, reverse lookups, the ICMP access check and the HTTP listener.

#include "platform/net/HttpListener.h"
#include "platform/net/NetExceptions.h"
#include "platform/net/PingAccess.h"
#include "platform/net/ReverseLookup.h"
#include "platform/net/SocketLayer.h"
#include "platform/net/TcpConnect.h"
#include "platform/net/UdpExchange.h"
