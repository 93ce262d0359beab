#pragma once
// Real peers for the UDP and HTTP(S) probes' tests, on 127.0.0.1 of the
// namespace the constructing thread is in: a UDP responder, an HTTP server
// and a TLS server (the system's openssl tool, with certificates the test
// makes). Each serves from a thread or process of its own until destroyed.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace harrowmark::app::test {

// A port of 127.0.0.1 that nothing listens on now (for TCP and UDP alike).
std::uint16_t FreePort();

class TUdpPeer {
public:
    enum class TMode {
        Answer,           // each query back as a DNS response to it
        StaleThenAnswer,  // a response to another identifier first
        Garbage,          // a datagram that is no DNS response
        Silent,           // nothing
    };
    explicit TUdpPeer(TMode Mode);
    ~TUdpPeer();
    TUdpPeer(const TUdpPeer&) = delete;
    TUdpPeer& operator=(const TUdpPeer&) = delete;
    std::uint16_t Port() const { return FPort; }

private:
    void Serve();

    TMode FMode;
    int FFd = -1;
    std::uint16_t FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

class THttpPeer {
public:
    // Status: "HTTP/1.1 <Status> ..." to each request; 0 for an answer that
    // is no HTTP at all; -1 for none (the connection is held open). The
    // answer goes out DelayMs after the request came.
    explicit THttpPeer(int Status, int DelayMs = 0);
    ~THttpPeer();
    THttpPeer(const THttpPeer&) = delete;
    THttpPeer& operator=(const THttpPeer&) = delete;
    std::uint16_t Port() const { return FPort; }

private:
    void Serve();

    int FStatus;
    int FDelayMs;
    int FFd = -1;
    std::uint16_t FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
    std::vector<int> FHeld;
};

// Made with the openssl tool in Folder: an authority (Authority), a server
// certificate it signed for the address 127.0.0.1 (Good, GoodKey) and one it
// signed for another name (WrongName, WrongNameKey).
struct TTestCertificates {
    std::string Folder, Authority, Good, GoodKey, WrongName, WrongNameKey;
};
// Empty Folder when the tool is missing or fails.
TTestCertificates MakeTestCertificates(const std::string& Folder);

// "openssl s_server -www" with the certificate (a child process, in the
// constructing thread's namespace); Ready once it accepts connections.
// Killed with the object.
class TTlsPeer {
public:
    TTlsPeer(const std::string& Certificate, const std::string& Key);
    ~TTlsPeer();
    TTlsPeer(const TTlsPeer&) = delete;
    TTlsPeer& operator=(const TTlsPeer&) = delete;
    std::uint16_t Port() const { return FPort; }
    bool Ready() const { return FReady; }

private:
    std::uint16_t FPort = 0;
    int FPid = -1;
    bool FReady = false;
};

}  // namespace harrowmark::app::test
