#pragma once
// Why a ping to a host cannot be sent, and what to do about it: the checks
// behind harrowmark-term --diagnose and the window's diagnosis dialog. Each
// check gives one finding, "ok", a "note" or a failure with the remedy to
// try. Checked in turn: the name for IPv4 and for IPv6, a route to each
// address found, raw and ICMP datagram sockets for each version (with
// net.ipv4.ping_group_range, the process's groups and the program's
// capability when they are refused), and last one actual echo, whose ICMP
// error (administratively prohibited, unreachable) is named.
//
// DiagnosePing blocks for up to the echo's timeout and holds no state: it
// may run on any thread (it opens its own sockets, and a thread without the
// application's keep-responsive component waits plainly).

#include "app/core/HostFamily.h"

#include <cstdint>
#include <string>
#include <vector>

namespace harrowmark::app {

enum class TFindingLevel { Ok,
                           Note,
                           Fail };

struct TFinding {
    TFindingLevel Level = TFindingLevel::Ok;
    std::string Text;
    std::string Remedy;  // only for Fail
};

struct TDiagnosis {
    std::vector<TFinding> Findings;
    bool Works = false;  // the echo came back
};

struct TDiagnosisRequest {
    std::string Host;
    TAddressFamily Family = TAddressFamily::Any;
    std::int32_t TimeOut = 4000;  // ms
    std::int32_t PacketSize = 32;
};

TDiagnosis DiagnosePing(const TDiagnosisRequest& Request);

// "a ping works" or "a ping cannot be sent or came back with an error".
std::string DiagnosisVerdict(const TDiagnosis& Diagnosis);
// The lines the terminal writes: "ok    TEXT", "note  TEXT", "FAIL  TEXT"
// followed by "  -> REMEDY", and the verdict last.
std::string DiagnosisText(const TDiagnosis& Diagnosis);

}  // namespace harrowmark::app
