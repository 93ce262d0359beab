/*
 * Serves HTTP requests one after another on its own thread, passing the bytes of the request head
 * to a callback and sending back what that returns. The constructor binds and listens before it
 * starts the thread, so those failures reach the caller as exceptions. A pipe polled beside both
 * the listening socket and the open connection tells the thread to end. Its byte is never read
 * back, so a stop noticed while answering is still there for the accept loop.
 */
#include "platform/net/HttpListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace harrowmark::platform {

namespace {

// Tested before a receive of up to 1024 bytes, so a head of 8191 bytes can still grow to 9215.
constexpr std::size_t HeadLimit = 8192;
constexpr int RequestWaitMs = 2000;

struct TAddress {
    sockaddr_storage Storage{};
    socklen_t Length = 0;
};

// Tries the text as IPv4, then as IPv6, without any lookup: a host name gives nullopt.
std::optional<TAddress> NumericAddress(const std::string& Text, std::uint16_t Port)
{
    TAddress Address;
    auto* In4 = reinterpret_cast<sockaddr_in*>(&Address.Storage);
    auto* In6 = reinterpret_cast<sockaddr_in6*>(&Address.Storage);
    if (::inet_pton(AF_INET, Text.c_str(), &In4->sin_addr) == 1) {
        In4->sin_family = AF_INET;
        In4->sin_port = htons(Port);
        Address.Length = sizeof(sockaddr_in);
        return Address;
    }
    if (::inet_pton(AF_INET6, Text.c_str(), &In6->sin6_addr) == 1) {
        In6->sin6_family = AF_INET6;
        In6->sin6_port = htons(Port);
        Address.Length = sizeof(sockaddr_in6);
        return Address;
    }
    return std::nullopt;
}

void WriteAll(int Connection, const std::string& Bytes)
{
    for (std::size_t Done = 0; Done < Bytes.size();) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would by default end the process. send() may take only part, hence the advance
        // by Done.
        const ssize_t Wrote = ::send(Connection, Bytes.data() + Done, Bytes.size() - Done, MSG_NOSIGNAL);
        if (Wrote < 0 && errno == EINTR) continue;
        if (Wrote <= 0) return;  // the client went away
        Done += static_cast<std::size_t>(Wrote);
    }
}

}  // namespace

std::optional<bool> IsLoopbackAddress(const std::string& Text)
{
    const auto Address = NumericAddress(Text, 0);
    if (!Address) return std::nullopt;
    if (Address->Storage.ss_family == AF_INET) {
        const auto* In4 = reinterpret_cast<const sockaddr_in*>(&Address->Storage);
        return (ntohl(In4->sin_addr.s_addr) >> 24) == 127;
    }
    const auto* In6 = reinterpret_cast<const sockaddr_in6*>(&Address->Storage);
    return IN6_IS_ADDR_LOOPBACK(&In6->sin6_addr) != 0;
}

THttpListener::THttpListener(const std::string& Address, std::uint16_t Port, TResponder Respond)
    : FRespond(std::move(Respond))
{
    const auto Numeric = NumericAddress(Address, Port);
    if (!Numeric) throw std::runtime_error("cannot listen on " + Address + ": not a numeric address");
    // The text is built before the close() calls, which could change errno. No destructor runs for
    // an object whose constructor throws, so the descriptors are released here; the tests need the
    // members to be negative until opened.
    const auto Fail = [this, &Address, Port](const char* What) {
        const std::string Text = std::string("cannot listen on ") + Address + " port " + std::to_string(Port) +
                                 ": " + What + ": " + std::strerror(errno);
        if (FSocket >= 0) ::close(FSocket);
        for (const int End : FWake) {
            if (End >= 0) ::close(End);
        }
        throw std::runtime_error(Text);
    };
    FSocket = ::socket(Numeric->Storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FSocket < 0) Fail("socket");
    const int On = 1;
    ::setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &On, sizeof On);
    if (::bind(FSocket, reinterpret_cast<const sockaddr*>(&Numeric->Storage), Numeric->Length) != 0) Fail("bind");
    if (::listen(FSocket, 8) != 0) Fail("listen");
    // Port 0 lets the kernel choose, so the port really bound is read back into FPort.
    sockaddr_storage Bound{};
    socklen_t Length = sizeof Bound;
    ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&Bound), &Length);
    FPort = ntohs(Bound.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in*>(&Bound)->sin_port
                                             : reinterpret_cast<const sockaddr_in6*>(&Bound)->sin6_port);
    if (::pipe2(FWake, O_CLOEXEC) != 0) Fail("pipe");
    FThread = std::thread([this] { Serve(); });
}

THttpListener::~THttpListener()
{
    const char Stop = 0;
    // The byte must get through despite signals, since the join below waits for a thread that may
    // sit in poll() without a timeout.
    while (::write(FWake[1], &Stop, 1) < 0 && errno == EINTR) {
    }
    // Joined before the descriptors are closed, or the thread could poll numbers already reused
    // elsewhere.
    FThread.join();
    ::close(FSocket);
    ::close(FWake[0]);
    ::close(FWake[1]);
}

void THttpListener::Serve()
{
    for (;;) {
        pollfd Waits[2] = {{FSocket, POLLIN, 0}, {FWake[0], POLLIN, 0}};
        if (::poll(Waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Looked at before accept4(), so waiting connections do not hold up a stop.
        if (Waits[1].revents != 0) return;
        const int Connection = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (Connection < 0) continue;  // the client gave up meanwhile, or no descriptor free now
        Answer(Connection);
        ::close(Connection);
    }
}

void THttpListener::Answer(int Connection)
{
    std::string Head;
    char Buffer[1024];
    // The whole head is searched again after a receive, because the blank line may be split
    // between two of them.
    while (Head.find("\r\n\r\n") == std::string::npos && Head.size() < HeadLimit) {
        pollfd Wait[2] = {{Connection, POLLIN, 0}, {FWake[0], POLLIN, 0}};
        // A client that says nothing is dropped, so the next scrape is served.
        if (::poll(Wait, 2, RequestWaitMs) <= 0 || Wait[1].revents != 0) return;
        const ssize_t Got = ::recv(Connection, Buffer, sizeof Buffer, 0);
        if (Got <= 0) return;
        Head.append(Buffer, static_cast<std::size_t>(Got));
    }
    WriteAll(Connection, FRespond(Head));
}

}  // namespace harrowmark::platform
