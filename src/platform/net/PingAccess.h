#pragma once
// What the system lets this process do towards sending a ping, asked of the
// operating system one fact at a time, for the self-diagnosis. Nothing here
// keeps a socket open: each probe opens one and closes it again.

#include "platform/net/SocketLayer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace harrowmark::platform {

// 0 when a raw ICMP (ICMPv6) socket opens, else the errno of the refusal.
int ProbeRawIcmpSocket(TIpVersion Version);
// 0 when an ICMP datagram socket opens, else the errno of the refusal.
int ProbeIcmpDatagramSocket(TIpVersion Version);

struct TGroupRange {
    std::int64_t First = 0;
    std::int64_t Last = 0;  // below First: no group may
};
// net.ipv4.ping_group_range of this process's network namespace; none when
// it cannot be read.
std::optional<TGroupRange> PingGroupRange();
// The process's real group and its supplementary groups.
std::vector<std::int64_t> ProcessGroups();

// Whether the running program's file carries a capability attribute, and
// whether the process holds the raw-socket capability now.
bool ProgramHasCapabilityAttribute();
bool ProcessHasNetRaw();
// The running program's file, for the remedies' commands.
std::string RunningProgramPath();

// The errno with which connect() of a UDP socket to Address fails (0: a
// route exists). Address is a numeric address of Version.
int ProbeRoute(const std::string& Address, TIpVersion Version);

// The system's text for an errno.
std::string ErrnoText(int Error);

}  // namespace harrowmark::platform
