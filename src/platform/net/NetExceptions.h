#pragma once
// Errors of the socket layer. Every one is an ENetException; ENetSocketError
// carries a socket error code and reads "Socket Error # <code>" CR LF <text>,
// the text taken from the table in NetExceptions.cpp (empty for other codes).

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace harrowmark::platform {

// Socket error codes the system names.
inline constexpr int NetErrorMessageTooLong = 10040;
inline constexpr int NetErrorAccessDenied = 10013;
inline constexpr int NetErrorHostNotFound = 11001;

class ENetException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ENetSocketError : public ENetException {
public:
    explicit ENetSocketError(int Code);
    int LastError() const noexcept { return FLastError; }

private:
    int FLastError;
};

// Code 10038: the handle was not a socket.
class ENetNotASocket : public ENetSocketError {
public:
    ENetNotASocket() : ENetSocketError(10038) {}
};

// Code 10040 from a receive: the datagram was longer than the buffer offered.
// The buffer holds its first Filled() bytes, so the caller can tell whose it was.
class ENetMessageTooLong : public ENetSocketError {
public:
    explicit ENetMessageTooLong(std::size_t Filled) : ENetSocketError(10040), FFilled(Filled) {}
    std::size_t Filled() const noexcept { return FFilled; }

private:
    std::size_t FFilled;
};

// Code 10013 when ICMP may be sent neither over a raw socket nor over an ICMP
// datagram socket. The message is that of every 10013; Hint() is one line on
// what lets the program ping, for the operator.
class ENetAccessDenied : public ENetSocketError {
public:
    ENetAccessDenied() : ENetSocketError(NetErrorAccessDenied) {}
    static const char* Hint() noexcept
    {
        return "To ping without root, give the program the cap_net_raw capability"
               " or widen net.ipv4.ping_group_range to include your group.";
    }
};

class ENetPackageSizeTooBig : public ENetException {
public:
    ENetPackageSizeTooBig() : ENetException("Package Size Too Big.") {}
};

class ENetNotAllBytesSent : public ENetException {
public:
    ENetNotAllBytesSent() : ENetException("Not all bytes sent.") {}
};

class ENetConnClosedGracefully : public ENetException {
public:
    ENetConnClosedGracefully() : ENetException("Connection Closed Gracefully.") {}
};

// The text of a socket error code, empty when the code has none.
std::string SocketErrorText(int Code);

// Raises the error for Code: ENetNotASocket for 10038, else ENetSocketError.
[[noreturn]] void RaiseSocketError(int Code);

}  // namespace harrowmark::platform
