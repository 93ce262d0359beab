#pragma once
// harrowmark-term --diagnose HOST: why a ping to HOST cannot be sent, and what
// to do about it. Each check writes one line, "ok" or "FAIL" (or "note"), and
// a failure a second line with the remedy after "  -> ". Checked in turn: the
// name for IPv4 and for IPv6, a route to each address found, raw and ICMP
// datagram sockets for each version (with net.ipv4.ping_group_range, the
// process's groups and the program's capability when they are refused), and
// last one actual echo, whose ICMP error (administratively prohibited,
// unreachable) is named.

#include "app/term/TermOptions.h"

#include <ostream>

namespace harrowmark::app {

// Writes the findings to Out; 0 when the echo came back, else 2.
int Diagnose(const TTermOptions& Options, std::ostream& Out);

}  // namespace harrowmark::app
