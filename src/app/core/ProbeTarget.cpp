/*
 * Splits a target text into kind, host, port and TLS flag by plain string search, without looking
 * any name up. ParseProbeTarget first lets ProbeKindOf judge the scheme, then cuts the rest into
 * host and port. Bad input leaves as EProbeTargetError, which ProbedHost alone catches.
 */
#include "app/core/ProbeTarget.h"

#include <charconv>

namespace harrowmark::app {
namespace {

constexpr std::string_view Separator = "://";

// The scheme of Text, empty when it has none.
std::string SchemeOf(const std::string& Text)
{
    const auto End = Text.find(Separator);
    if (End == std::string::npos) return {};
    return Text.substr(0, End);
}

std::uint16_t PortOf(const std::string& Port, const std::string& Text)
{
    unsigned Value = 0;
    const auto [End, Error] = std::from_chars(Port.data(), Port.data() + Port.size(), Value);
    // The End test refuses trailing characters: "80x" parses as 80 but stops before the x. A value
    // too big for unsigned sets Error, and 70000 fails the range test.
    if (Port.empty() || Error != std::errc{} || End != Port.data() + Port.size() || Value < 1 || Value > 65535) {
        throw EProbeTargetError("the port in '" + Text + "' must be a whole number from 1 to 65535");
    }
    return static_cast<std::uint16_t>(Value);
}

}  // namespace

TProbeKind ProbeKindOf(const std::string& Text)
{
    const std::string Scheme = SchemeOf(Text);
    // "://host" also has an empty scheme, but it contains the separator, so it goes on to the
    // throw instead of counting as a plain host.
    if (Scheme.empty() && Text.find(Separator) == std::string::npos) return TProbeKind::Echo;
    if (Scheme == "tcp") return TProbeKind::Tcp;
    if (Scheme == "udp") return TProbeKind::Udp;
    if (Scheme == "http" || Scheme == "https") return TProbeKind::Http;
    throw EProbeTargetError("unknown probe kind '" + Scheme + "' in '" + Text +
                            "' (tcp://, udp://, http:// or https://)");
}

TProbeTarget ParseProbeTarget(const std::string& Text)
{
    TProbeTarget Target;
    Target.Kind = ProbeKindOf(Text);
    if (Target.Kind == TProbeKind::Echo) {
        Target.Host = Text;
        return Target;
    }
    const std::string Scheme = SchemeOf(Text);
    const bool Web = Target.Kind == TProbeKind::Http;
    const std::string Form = Web ? " (" + Scheme + "://HOST[:PORT][/PATH])" : " (" + Scheme + "://HOST:PORT)";
    std::string Authority = Text.substr(Scheme.size() + Separator.size());
    // Cut before the searches below, so that an '@' or a colon in a path or query is not taken for
    // a login or a port.
    if (Web) Authority = Authority.substr(0, Authority.find_first_of("/?#"));
    if (Web && Authority.find('@') != std::string::npos) {
        throw EProbeTargetError("a user name or password in '" + Text + "' is not sent" + Form);
    }
    // The port follows the last colon outside an IPv6 address's brackets.
    const auto Bracket = Authority.rfind(']');
    auto Colon = Authority.rfind(':');
    // In "[fd00::1]:443" the bracket is at 8 and the last colon at 9, so 443 is the port. In
    // "[fd00::1]" the last colon is at 6, inside the address, and no port was given.
    if (Colon != std::string::npos && Bracket != std::string::npos && Colon < Bracket) Colon = std::string::npos;
    std::string Host = Authority.substr(0, Colon);
    if (Host.size() >= 2 && Host.front() == '[' && Host.back() == ']') Host = Host.substr(1, Host.size() - 2);
    if (Host.empty()) throw EProbeTargetError("no host in '" + Text + "'" + Form);
    if (Colon != std::string::npos) {
        Target.Port = PortOf(Authority.substr(Colon + 1), Text);
    } else if (Web) {
        // Only web schemes have a default port; tcp and udp must name theirs.
        Target.Port = Scheme == "https" ? 443 : 80;
    } else {
        throw EProbeTargetError("no port in '" + Text + "'" + Form);
    }
    Target.Host = Host;
    Target.Tls = Scheme == "https";
    return Target;
}

std::string ProbedHost(const std::string& Text)
{
    try {
        return ParseProbeTarget(Text).Host;
    } catch (const EProbeTargetError&) {
        return Text;
    }
}

}  // namespace harrowmark::app
