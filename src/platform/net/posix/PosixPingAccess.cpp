/*
 * Gathers the facts that decide whether this process may send pings: which ICMP sockets the kernel
 * grants, which groups and capabilities apply, and whether a destination has a route. The probes
 * try the real system call and return 0 or its errno value, so the kernel itself gives the
 * verdict. The rest reads procfs, the group list and a file attribute, and answers with an empty,
 * false or fallback value when that fails. Nothing is cached, so a later call sees changed
 * settings.
 */
#include "platform/net/PingAccess.h"

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace harrowmark::platform {

namespace {

int ProbeSocket(int Domain, int Type, int Protocol)
{
    const int Socket = ::socket(Domain, Type | SOCK_CLOEXEC, Protocol);
    if (Socket < 0) return errno;
    ::close(Socket);
    return 0;
}

int Domain(TIpVersion Version)
{
    return Version == TIpVersion::IPv4 ? AF_INET : AF_INET6;
}

int IcmpProtocol(TIpVersion Version)
{
    return Version == TIpVersion::IPv4 ? int{IPPROTO_ICMP} : int{IPPROTO_ICMPV6};
}

}  // namespace

int ProbeRawIcmpSocket(TIpVersion Version)
{
    return ProbeSocket(Domain(Version), SOCK_RAW, IcmpProtocol(Version));
}

int ProbeIcmpDatagramSocket(TIpVersion Version)
{
    return ProbeSocket(Domain(Version), SOCK_DGRAM, IcmpProtocol(Version));
}

std::optional<TGroupRange> PingGroupRange()
{
    std::ifstream In("/proc/sys/net/ipv4/ping_group_range");
    TGroupRange Range;
    // Both numbers must parse. A range whose first exceeds its last, such as "1 0", is passed on
    // as it stands and contains no group.
    if (!(In >> Range.First >> Range.Last)) return std::nullopt;
    return Range;
}

std::vector<std::int64_t> ProcessGroups()
{
    std::vector<std::int64_t> Groups{static_cast<std::int64_t>(::getgid())};
    // A size of 0 only asks for the count. With no supplementary groups the second call is
    // skipped, as it would again return a count; a failure of either call leaves just the group
    // from getgid().
    const int Count = ::getgroups(0, nullptr);
    std::vector<gid_t> Supplementary(static_cast<std::size_t>(Count > 0 ? Count : 0));
    const int Got = Supplementary.empty() ? 0 : ::getgroups(Count, Supplementary.data());
    for (int I = 0; I < Got; ++I) {
        const auto Group = static_cast<std::int64_t>(Supplementary[static_cast<std::size_t>(I)]);
        // getgroups() may list the process's own group too, which already stands first.
        if (Group != Groups.front()) Groups.push_back(Group);
    }
    return Groups;
}

bool ProgramHasCapabilityAttribute()
{
    // With size 0 only the attribute's length is asked for. Success says that the file carries
    // capabilities, not which ones.
    return ::getxattr("/proc/self/exe", "security.capability", nullptr, 0) >= 0;
}

bool ProcessHasNetRaw()
{
    // The effective set as the kernel reports it, in hexadecimal.
    std::ifstream In("/proc/self/status");
    constexpr unsigned NetRawBit = 13;
    for (std::string Line; std::getline(In, Line);) {
        if (Line.rfind("CapEff:", 0) != 0) continue;
        std::istringstream Value(Line.substr(7));
        unsigned long long Set = 0;
        Value >> std::hex >> Set;
        // The shift binds tighter than the mask: a set of 0x2000 shifted by 13 gives 1, so the bit
        // is present.
        return (Set >> NetRawBit & 1) != 0;
    }
    return false;
}

std::string RunningProgramPath()
{
    std::error_code Error;
    const auto Path = std::filesystem::read_symlink("/proc/self/exe", Error);
    // The fallback is a placeholder word, not a path that can be opened.
    return Error ? std::string("PROGRAM") : Path.string();
}

int ProbeRoute(const std::string& Address, TIpVersion Version)
{
    const int Socket = ::socket(Domain(Version), SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (Socket < 0) return errno;
    sockaddr_storage Peer{};
    socklen_t Length = 0;
    if (Version == TIpVersion::IPv4) {
        auto* In4 = reinterpret_cast<sockaddr_in*>(&Peer);
        In4->sin_family = AF_INET;
        In4->sin_port = htons(9);  // discard: connect() sends nothing
        if (::inet_pton(AF_INET, Address.c_str(), &In4->sin_addr) != 1) {
            ::close(Socket);
            return EINVAL;
        }
        Length = sizeof(sockaddr_in);
    } else {
        auto* In6 = reinterpret_cast<sockaddr_in6*>(&Peer);
        In6->sin6_family = AF_INET6;
        In6->sin6_port = htons(9);
        if (::inet_pton(AF_INET6, Address.c_str(), &In6->sin6_addr) != 1) {
            ::close(Socket);
            return EINVAL;
        }
        Length = sizeof(sockaddr_in6);
    }
    // Connecting a UDP socket makes the kernel choose a route, so a missing one shows up as errno
    // here. It is saved before close() can overwrite it.
    const int Result = ::connect(Socket, reinterpret_cast<const sockaddr*>(&Peer), Length) == 0 ? 0 : errno;
    ::close(Socket);
    return Result;
}

std::string ErrnoText(int Error)
{
    return std::strerror(Error);
}

}  // namespace harrowmark::platform
