/*
 * Recognises a target text by its prefix and splits it into host and port, raising an error that
 * quotes the whole text when a part is missing or wrong.
 */
#include "app/core/TcpTarget.h"

#include <charconv>

namespace harrowmark::app {
namespace {

constexpr std::string_view Scheme = "tcp://";

}  // namespace

bool IsTcpTarget(const std::string& Text)
{
    return Text.rfind(Scheme, 0) == 0;
}

TTcpTarget ParseTcpTarget(const std::string& Text)
{
    // The prefix is cut by length alone, so the caller checks IsTcpTarget first.
    const std::string rest = Text.substr(Scheme.size());
    // The last colon divides, since an IPv6 host has its own: "[fd00::1]:443" gives "[fd00::1]"
    // and "443".
    const auto colon = rest.rfind(':');
    if (colon == std::string::npos) throw ETcpTargetError("no port in '" + Text + "' (tcp://HOST:PORT)");
    std::string host = rest.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) throw ETcpTargetError("no host in '" + Text + "' (tcp://HOST:PORT)");
    const std::string port = rest.substr(colon + 1);
    unsigned value = 0;
    // from_chars takes no blank or sign and stops at the first non-digit, so "80a" is caught by
    // comparing end with the text's end.
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || error != std::errc{} || end != port.data() + port.size() || value < 1 || value > 65535) {
        throw ETcpTargetError("the port in '" + Text + "' must be a whole number from 1 to 65535");
    }
    return {host, static_cast<std::uint16_t>(value)};
}

}  // namespace harrowmark::app
