#include "ProbePeers.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; posix_spawnp needs it to hand the environment on
// to openssl.
extern char** environ;

namespace harrowmark::app::test {
namespace {

sockaddr_in Loopback(std::uint16_t Port)
{
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(Port);
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return Address;
}

// A socket bound to 127.0.0.1 on any free port, and that port.
int BoundSocket(int Type, std::uint16_t& Port)
{
    // Close-on-exec keeps the socket out of the openssl child, which would otherwise hold the port
    // open after the peer has closed it.
    const int Fd = ::socket(AF_INET, Type | SOCK_CLOEXEC, 0);
    sockaddr_in Address = Loopback(0);
    socklen_t Size = sizeof Address;
    // Binding to port 0 lets the kernel choose; getsockname then overwrites Address with the port
    // it chose.
    if (Fd < 0 || ::bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 ||
        ::getsockname(Fd, reinterpret_cast<sockaddr*>(&Address), &Size) != 0) {
        throw std::runtime_error("no socket on 127.0.0.1");
    }
    Port = ntohs(Address.sin_port);
    return Fd;
}

// Polls Fd for input for a tenth of a second: the serving loops look at
// their stop flag so often.
bool Readable(int Fd)
{
    pollfd Wait{Fd, POLLIN, 0};
    // A hangup or socket error also makes poll return more than 0, so true does not promise data:
    // the recv after it may return 0 or fail. A timeout gives false.
    return ::poll(&Wait, 1, 100) > 0;
}

bool Accepts(std::uint16_t Port)
{
    const int Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in Address = Loopback(Port);
    const bool Connected = ::connect(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0;
    ::close(Fd);
    return Connected;
}

}  // namespace

std::uint16_t FreePort()
{
    // The socket never listens or connects, so closing it leaves no connection state behind to
    // keep the port busy.
    std::uint16_t Port = 0;
    ::close(BoundSocket(SOCK_STREAM, Port));
    return Port;
}

TUdpPeer::TUdpPeer(TMode Mode)
    : FMode(Mode)
{
    FFd = BoundSocket(SOCK_DGRAM, FPort);
    FThread = std::thread([this] { Serve(); });
}

TUdpPeer::~TUdpPeer()
{
    // The thread sees the flag after its current poll, so the join takes about a tenth of a second
    // at most.
    FStop = true;
    FThread.join();
    ::close(FFd);
}

void TUdpPeer::Serve()
{
    while (!FStop) {
        if (!Readable(FFd)) continue;
        char Query[512];
        sockaddr_in From{};
        socklen_t Size = sizeof From;
        const ssize_t Got = ::recvfrom(FFd, Query, sizeof Query, 0, reinterpret_cast<sockaddr*>(&From), &Size);
        // Anything shorter than a DNS header is dropped, and so is a failed receive (-1). Silent
        // mode still reads each query, which empties the queue, and its bound port keeps the
        // kernel from reporting a refusal.
        if (Got < 12 || FMode == TMode::Silent) continue;
        const auto Send = [&](const std::string& Datagram) {
            ::sendto(FFd, Datagram.data(), Datagram.size(), 0, reinterpret_cast<sockaddr*>(&From), Size);
        };
        if (FMode == TMode::Garbage) {
            Send("SSH-2.0-not-a-name-server\r\n");
            continue;
        }
        // Identifier and question stay as they came; only the top bit of the third byte changes,
        // for example 0x00 to 0x80.
        std::string Response(Query, static_cast<std::size_t>(Got));
        Response[2] = static_cast<char>(Response[2] | 0x80);  // the response bit
        if (FMode == TMode::StaleThenAnswer) {
            std::string Stale = Response;
            // Flipping the lowest identifier bit turns 0xBEEF into 0xBEEE. This copy goes out
            // first, so the client meets it before the real answer.
            Stale[1] = static_cast<char>(Stale[1] ^ 0x01);
            Send(Stale);
        }
        Send(Response);
    }
}

THttpPeer::THttpPeer(int Status, int DelayMs)
    : FStatus(Status), FDelayMs(DelayMs)
{
    FFd = BoundSocket(SOCK_STREAM, FPort);
    if (::listen(FFd, 16) != 0) throw std::runtime_error("cannot listen");
    FThread = std::thread([this] { Serve(); });
}

THttpPeer::~THttpPeer()
{
    FStop = true;
    FThread.join();
    for (const int Fd : FHeld) ::close(Fd);
    ::close(FFd);
}

void THttpPeer::Serve()
{
    while (!FStop) {
        if (!Readable(FFd)) continue;
        const int Fd = ::accept4(FFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (Fd < 0) continue;
        if (FStatus < 0) {
            // Closing the connection here would tell the client that it ended. Held open, it gives
            // true silence; the destructor closes it after the join, when the thread no longer
            // touches FHeld.
            FHeld.push_back(Fd);
            continue;
        }
        // The request's head, as far as it came within the wait.
        std::string Request;
        char Chunk[1024];
        // The head ends at the first blank line; a client that pauses for a tenth of a second is
        // answered with what came so far. Reading first matters, since closing a socket with
        // unread input can reset the connection and lose the answer.
        while (Request.find("\r\n\r\n") == std::string::npos && Readable(Fd)) {
            const ssize_t Got = ::recv(Fd, Chunk, sizeof Chunk, 0);
            if (Got <= 0) break;
            Request.append(Chunk, static_cast<std::size_t>(Got));
        }
        const std::string Answer =
            FStatus == 0 ? std::string("SSH-2.0-not-a-web-server\r\n")
                         : "HTTP/1.1 " + std::to_string(FStatus) + " Test\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        std::this_thread::sleep_for(std::chrono::milliseconds(FDelayMs));
        ::send(Fd, Answer.data(), Answer.size(), MSG_NOSIGNAL);
        ::shutdown(Fd, SHUT_WR);
        ::close(Fd);
    }
}

TTestCertificates MakeTestCertificates(const std::string& Folder)
{
    TTestCertificates Made{Folder,
                           Folder + "/authority.pem",
                           Folder + "/good.pem",
                           Folder + "/good.key",
                           Folder + "/wrong-name.pem",
                           Folder + "/wrong-name.key"};
    std::ofstream(Folder + "/good.ext") << "subjectAltName=IP:127.0.0.1\n";
    std::ofstream(Folder + "/wrong-name.ext") << "subjectAltName=DNS:other.test\n";
    // With -nodes the keys are not encrypted, so openssl asks for no passphrase.
    const std::string Key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    std::string Script = "cd '" + Folder + "' && openssl req -x509" + Key +
                         " -keyout authority.key -out authority.pem -days 2 -subj /CN=Harrowmark-test-authority";
    // Each name makes its key and request, then a certificate signed by the authority with the
    // extensions of its .ext file. The names must agree with the .ext files and with the paths in
    // Made.
    for (const char* Name : {"good", "wrong-name"}) {
        const std::string N = Name;
        Script += " && openssl req" + Key + " -keyout " + N + ".key -out " + N + ".csr -subj /CN=" + N +
                  " && openssl x509 -req -in " + N + ".csr -CA authority.pem -CAkey authority.key -CAcreateserial"
                                                     " -days 2 -extfile " +
                  N + ".ext -out " + N + ".pem";
    }
    // The parentheses make the redirection cover the whole chain, and the && links let any failed
    // step fail it.
    if (std::system(("(" + Script + ") >/dev/null 2>&1").c_str()) != 0) Made.Folder.clear();
    return Made;
}

TTlsPeer::TTlsPeer(const std::string& Certificate, const std::string& Key)
    : FPort(FreePort())
{
    const std::string Accept = "127.0.0.1:" + std::to_string(FPort);
    const char* Arguments[] = {"openssl", "s_server", "-quiet", "-www", "-accept", Accept.c_str(), "-cert",
                               Certificate.c_str(), "-key", Key.c_str(), nullptr};
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    // With FPid at -1 the wait below is skipped, FReady stays false and the destructor has nothing
    // to stop.
    if (::posix_spawnp(&FPid, "openssl", &Actions, nullptr, const_cast<char**>(Arguments), environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&Actions);
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (FPid > 0 && !FReady && std::chrono::steady_clock::now() < Deadline) {
        FReady = Accepts(FPort);
        if (!FReady) ::usleep(20000);
    }
}

TTlsPeer::~TTlsPeer()
{
    // The guard matters: kill with -1 would signal every process the user may signal. The waitpid
    // reaps the child so that no zombie is left.
    if (FPid <= 0) return;
    ::kill(FPid, SIGTERM);
    ::waitpid(FPid, nullptr, 0);
}

}  // namespace harrowmark::app::test
