#pragma once
// A minimal HTTP/1.x listener on one TCP address, serving on a thread of its
// own: it reads each request's head (up to 8 KiB, two seconds at most), hands
// it to Respond, writes back the bytes Respond returns and closes the
// connection. One connection at a time: a scrape is small and rare.
//
// Thread safety: Respond runs on the listener's thread; it must guard what it
// shares with others. The destructor stops the thread and waits for it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace harrowmark::platform {

// Whether a numeric address is a loopback one (127.0.0.0/8, ::1); none when
// the text is no numeric IPv4 or IPv6 address.
std::optional<bool> IsLoopbackAddress(const std::string& Address);

class THttpListener {
public:
    using TResponder = std::function<std::string(const std::string& Head)>;

    // Listens on Address (numeric IPv4 or IPv6) and Port (0: any free one).
    // Raises std::runtime_error, naming the address and the system's reason,
    // when it cannot.
    THttpListener(const std::string& Address, std::uint16_t Port, TResponder Respond);
    ~THttpListener();
    THttpListener(const THttpListener&) = delete;
    THttpListener& operator=(const THttpListener&) = delete;

    std::uint16_t Port() const { return FPort; }

private:
    void Serve();
    void Answer(int Connection);

    TResponder FRespond;
    int FSocket = -1;
    int FWake[2] = {-1, -1};  // written to by the destructor to end Serve
    std::uint16_t FPort = 0;
    std::thread FThread;
};

}  // namespace harrowmark::platform
