#pragma once
// A probe's target as the operator writes it in the host field or on the
// command line: a plain host for the ICMP echo, "tcp://HOST:PORT",
// "udp://HOST:PORT", "http://HOST[:PORT][/PATH]" or "https://…"; an IPv6
// address in brackets ("tcp://[fd00::1]:443"). Pure.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace harrowmark::app {

// A target text with a scheme ("xyz://") that is no whole target of a kind
// this program probes.
class EProbeTargetError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

enum class TProbeKind : std::uint8_t { Echo,
                                       Tcp,
                                       Udp,
                                       Http };

struct TProbeTarget {
    TProbeKind Kind = TProbeKind::Echo;
    std::string Host;        // without brackets
    std::uint16_t Port = 0;  // 0 for an echo
    bool Tls = false;        // https://
};

// The kind a text names by its scheme; Echo for a text without one. An
// unknown scheme raises EProbeTargetError.
TProbeKind ProbeKindOf(const std::string& Text);

// The whole target of Text. Raises EProbeTargetError naming what is wrong:
// an unknown scheme, no host, no port (tcp, udp), a port that is no number
// from 1 to 65535.
TProbeTarget ParseProbeTarget(const std::string& Text);

// The host a target probes, for the path view: the host of a whole target,
// else the text itself (a path to it then fails as a host that does not
// resolve would).
std::string ProbedHost(const std::string& Text);

}  // namespace harrowmark::app
