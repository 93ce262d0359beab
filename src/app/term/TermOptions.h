#pragma once
// The command line of harrowmark-term:
//
//   harrowmark-term [-4|-6] [-c COUNT] [-i SECONDS] [-W SECONDS] [-s BYTES]
//                   [--interval MS] [--timeout MS] [--size BYTES] [--count N]
//                   [--no-db] [--no-memo] [--dir FOLDER] [--window N] [--slow MS]
//                   [--alert RULE]... [--alert-rules FILE] [--alert-loss PERCENT]
//                   [--alert-p95 MS] [--alert-hold N] [--alert-command PROGRAM]
//                   [--path] [--json] [--diagnose]
//                   [--metrics-listen [ADDRESS:]PORT] [--metrics-allow-remote] HOST
//   harrowmark-term --outages [--from TIME] [--to TIME] [--dir FOLDER] HOST
//   harrowmark-term --evidence DIR [--from TIME] [--to TIME] [--dir FOLDER] HOST
//
// HOST may be a probe target ("tcp://", "udp://", "http(s)://"; ProbeTarget.h).
// --path shows the path to HOST hop by hop instead of monitoring it: -c
// counts rounds of probes, -i is the time between rounds (1 s unless given),
// -W the wait for a round's answers; route changes go to the table
// "harrowmark_routes" in the log table's folder (unless --no-db), and the
// log table and the outcome rules are not used (the route rule is).
// --alert takes one rule in the text of AlertRule.h, --alert-rules a file of
// them; --alert-loss and --alert-p95 are short for a critical-only rule over
// the statistics window held --alert-hold outcomes either way.
// --outages monitors nothing: it lists the host's outages in the log table
// between TIME and TIME (local "yyyy-mm-dd[ hh:mm[:ss]]"; default: the
// whole log up to now); --evidence writes the evidence pack of that range
// into DIR instead.
// -4 and -6 ping over that IP version only; without them a host that has
// IPv6 addresses only goes over IPv6.
// The short options are the system's ping's: -c, -s as --count, --size, and
// -i, -W in seconds with a fraction (rounded to the millisecond), also
// written -c3 or -i0.5. Long options also take the form --interval=MS.
// Numbers must be whole numbers in the range the window's boxes offer
// (timeout 0 to 9999 ms, size 1 to 99) and a count of at least 1; the
// interval goes down to 200 ms (the window's box to 1000), as the system's
// ping allows an ordinary user.

#include "app/core/AlertRule.h"
#include "app/core/HostFamily.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace harrowmark::app {

// A command line that cannot be run; the message says what is wrong.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TTermOptions {
    std::int32_t Interval = 5000;
    std::int32_t TimeOut = 4000;
    std::int32_t PacketSize = 32;
    std::optional<std::int32_t> Count;  // none: until interrupted
    TAddressFamily Family = TAddressFamily::Any;
    bool UpdateDB = true;
    bool UpdateMemo = true;
    std::string Dir;  // empty: the program's own folder
    std::string Host;
    std::size_t StatisticsWindow = 100;  // outcomes the running statistics cover
    std::int32_t SlowThresholdMs = 100;  // replies slower count as slow
    std::vector<TAlertRule> AlertRules;  // none unless given
    std::string AlertCommand;            // run on each alert; empty: none
    bool Path = false;                   // --path: the path view in place of the monitor
    bool Json = false;                   // one JSON object per outcome on standard output instead of the memo
    // --metrics-listen: where the Prometheus metrics are served (port 0: any
    // free one); a loopback address unless --metrics-allow-remote was given.
    struct TListen {
        std::string Address = "127.0.0.1";
        std::uint16_t Port = 0;
    };
    std::optional<TListen> MetricsListen;
    bool Diagnose = false;       // --diagnose: say why a ping to HOST cannot be sent, and stop
    bool Help = false;           // --help: print the usage and run nothing
    bool Outages = false;        // --outages: list the logged outages instead
    std::string Evidence;        // --evidence DIR: write the pack there instead
    std::optional<double> From;  // table stamps (HistoryStamp)
    std::optional<double> To;
};

extern const char* const TermUsage;

// Args are the arguments after the program name. Raises EUsageError.
TTermOptions ParseTermOptions(const std::vector<std::string>& Args);

}  // namespace harrowmark::app
