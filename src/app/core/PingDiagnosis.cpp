/*
 * Finds out whether a ping to a host works, and what stands in its way, by trying the stages a
 * ping depends on. They run from name lookup through routes and sockets to the process's
 * capability and end with one real echo exchange; findings are appended in that order, failures
 * with a remedy. A failed finding does not stop the later stages. The verdict rests on the echo
 * alone, so a report can hold failures and still say that a ping works. The findings are turned
 * into text separately, after they have been collected.
 */
#include "app/core/PingDiagnosis.h"

#include "app/core/NetIcmpEchoClient.h"
#include "app/core/OutcomeText.h"
#include "platform/net/Net.h"

#include <cerrno>
#include <optional>

namespace harrowmark::app {

using platform::TIpVersion;

namespace {

const char* VersionName(TIpVersion Version)
{
    return Version == TIpVersion::IPv4 ? "IPv4" : "IPv6";
}

// Appends to a list it only refers to, so the list must outlive it. Only a failure takes a remedy;
// the other levels leave it empty.
class TReport {
public:
    explicit TReport(std::vector<TFinding>& Findings) : FFindings(Findings) {}
    void Ok(const std::string& Text) { FFindings.push_back({TFindingLevel::Ok, Text, {}}); }
    void Note(const std::string& Text) { FFindings.push_back({TFindingLevel::Note, Text, {}}); }
    void Fail(const std::string& Text, const std::string& Remedy)
    {
        FFindings.push_back({TFindingLevel::Fail, Text, Remedy});
    }

private:
    std::vector<TFinding>& FFindings;
};

// Both versions are looked up; a version without an address is a fault only
// when the other has none either (or was the one asked for).
std::optional<std::string> LookUp(const std::string& Host, TIpVersion Version)
{
    try {
        return platform::SystemSocketLayer().ResolveHost(Host, Version);
    } catch (const platform::ENetSocketError&) {
        // A failed lookup becomes "no address", so that one version's failure does not end the
        // diagnosis; exceptions of other types pass through.
        return std::nullopt;
    }
}

void ReportName(TReport& Report, const std::string& Host, TIpVersion Version, const std::optional<std::string>& Address,
                bool OtherFound)
{
    const std::string What = std::string("name ") + VersionName(Version) + ": " + Host;
    if (Address) return Report.Ok(What + " is " + *Address);
    const std::string Missing = What + " has no " + VersionName(Version) + " address";
    // When a single version was asked for, the other is not looked up and OtherFound is false, so
    // a missing address goes on to the failure below.
    if (OtherFound) return Report.Note(Missing);
    Report.Fail(Missing + " (name not found)", "check the spelling, /etc/hosts and the name server");
}

void CheckRoute(TReport& Report, const std::string& Address, TIpVersion Version)
{
    const std::string What = std::string("route ") + VersionName(Version) + " to " + Address;
    const int Error = platform::ProbeRoute(Address, Version);
    if (Error == 0) return Report.Ok(What);
    const std::string Why = " (" + platform::ErrnoText(Error) + ")";
    // These two codes mean that a rule forbids the route, not that it is missing, so the remedy
    // points to the rule and not to the connection.
    if (Error == EACCES || Error == EPERM) {
        return Report.Fail(What + ": forbidden by a routing rule" + Why,
                           "see 'ip route get " + Address + "' for the prohibit route or rule");
    }
    // Plain 'ip route' lists the IPv4 routes only, so the IPv6 advice needs the -6 option.
    Report.Fail(What + ": none" + Why, std::string("check the network connection and 'ip ") +
                                           (Version == TIpVersion::IPv4 ? "" : "-6 ") + "route'");
}

std::string GroupsText(const std::vector<std::int64_t>& Groups)
{
    std::string Text;
    for (const std::int64_t Group : Groups) Text += (Text.empty() ? "" : " ") + std::to_string(Group);
    return Text;
}

// Whether either kind of socket opens for Version.
bool CheckSockets(TReport& Report, TIpVersion Version)
{
    const std::string Name = VersionName(Version);
    const int Raw = platform::ProbeRawIcmpSocket(Version);
    if (Raw == 0) {
        Report.Ok("raw ICMP socket " + Name);
        return true;
    }
    // A refused raw socket is only a note, because the datagram socket tried next can carry the
    // echo too; a failure is recorded once both are refused.
    Report.Note("raw ICMP socket " + Name + " refused (" + platform::ErrnoText(Raw) +
                "): not root and no cap_net_raw; trying an ICMP datagram socket");
    const int Datagram = platform::ProbeIcmpDatagramSocket(Version);
    if (Datagram == 0) {
        Report.Ok("ICMP datagram socket " + Name);
        return true;
    }
    // Linux grants ICMP datagram sockets to processes with a group inside this range, so the
    // report sets the process's groups beside it.
    const auto Range = platform::PingGroupRange();
    const std::string RangeText =
        Range ? std::to_string(Range->First) + " " + std::to_string(Range->Last) : std::string("unreadable");
    Report.Fail("ICMP datagram socket " + Name + " refused (" + platform::ErrnoText(Datagram) +
                    "): groups " + GroupsText(platform::ProcessGroups()) +
                    " outside net.ipv4.ping_group_range " + RangeText,
                "run 'sysctl net.ipv4.ping_group_range=\"0 2147483647\"' as root, or give the program "
                "the capability: 'setcap cap_net_raw+ep " +
                    platform::RunningProgramPath() + "'");
    return false;
}

// Only asked when the raw socket was refused; a fault only when no socket
// opened at all.
void CheckCapability(TReport& Report, bool AnySocket)
{
    // The file's attribute tells a program that was never given the capability from one whose
    // attribute does not give it the capability in this process.
    const std::string Text = std::string("capability cap_net_raw not held; the program file ") +
                             (platform::ProgramHasCapabilityAttribute()
                                  ? "has a capability attribute without it in effect"
                                  : "has no capability attribute");
    if (AnySocket) return Report.Note(Text + "; ICMP datagram sockets serve instead");
    Report.Fail(Text, "'setcap cap_net_raw+ep " + platform::RunningProgramPath() +
                          "' as root (on a file system that keeps it), or run as root");
}

// IPv4 destination unreachable codes 9, 10, 13; ICMPv6 code 1 of type 1
// and its source-policy and reject-route codes 5 and 6.
bool AdministrativelyProhibited(const icmp::TReplyStatus& Status, bool IPv6)
{
    // The type numbers differ between the protocols: 3 is destination unreachable in ICMP but time
    // exceeded in ICMPv6, so the version has to be settled before the type is read.
    if (!IPv6) return Status.MsgType == 3 && (Status.MsgCode == 9 || Status.MsgCode == 10 || Status.MsgCode == 13);
    return Status.MsgType == 1 && (Status.MsgCode == 1 || Status.MsgCode == 5 || Status.MsgCode == 6);
}

bool CheckEcho(TReport& Report, const TDiagnosisRequest& Options)
{
    TNetIcmpEchoClient Client;
    Client.SetAddressFamily(Options.Family);
    Client.SetHost(Options.Host);
    Client.SetReceiveTimeout(Options.TimeOut);
    Client.SetPacketSize(Options.PacketSize);
    std::optional<icmp::TReplyStatus> Outcome;
    // The outcome arrives through this callback, not as a result of Ping; Outcome stays empty when
    // Ping returns without a reply event.
    Client.OnReply = [&Outcome](TEchoClient&, const icmp::TReplyStatus& Status) { Outcome = Status; };
    try {
        Client.Ping(std::string(), 0);
    } catch (const std::exception& Error) {
        // The message is put on one line because a finding takes one line in the report.
        Report.Fail("echo: not sent: " + ErrorMemoText(Error.what()), "see the failures above");
        return false;
    }
    if (!Outcome) {
        Report.Fail("echo: no outcome", "see the failures above");
        return false;
    }
    using icmp::TReplyStatusTypes;
    const std::string From = Outcome->FromIpAddress;
    switch (Outcome->ReplyStatusType) {
    case TReplyStatusTypes::rsEcho:
        Report.Ok("echo: reply from " + From + " in " + std::to_string(Outcome->MsRoundTripTime) + " ms");
        return true;
    case TReplyStatusTypes::rsTimeOut:
        Report.Fail("echo: no reply within " + std::to_string(Options.TimeOut) + " ms",
                    "the host or a firewall drops echo requests; try a longer timeout (-W)");
        return false;
    default: break;
    }
    // An IPv6 address contains a colon and an IPv4 address does not, so the answering address
    // tells which protocol's type and code numbers apply.
    const bool IPv6 = From.find(':') != std::string::npos;
    if (AdministrativelyProhibited(*Outcome, IPv6)) {
        Report.Fail("echo: administratively prohibited by " + From + " (a firewall)",
                    "ask whoever runs " + From + " to let ICMP echo through");
    } else {
        Report.Fail("echo: " + (Outcome->Msg.empty() ? std::string("error") : Outcome->Msg) + " from " + From,
                    "the network between here and the host refuses the echo");
    }
    return false;
}

}  // namespace

TDiagnosis DiagnosePing(const TDiagnosisRequest& Options)
{
    TDiagnosis Diagnosis;
    TReport Report(Diagnosis.Findings);
    const bool Only4 = Options.Family == TAddressFamily::IPv4, Only6 = Options.Family == TAddressFamily::IPv6;
    // Both lookups finish before either is reported, since the level of a missing address depends
    // on whether the other version has one.
    const auto Address4 = Only6 ? std::nullopt : LookUp(Options.Host, TIpVersion::IPv4);
    const auto Address6 = Only4 ? std::nullopt : LookUp(Options.Host, TIpVersion::IPv6);
    if (!Only6) ReportName(Report, Options.Host, TIpVersion::IPv4, Address4, Address6.has_value());
    if (!Only4) ReportName(Report, Options.Host, TIpVersion::IPv6, Address6, Address4.has_value());
    if (Address4) CheckRoute(Report, *Address4, TIpVersion::IPv4);
    if (Address6) CheckRoute(Report, *Address6, TIpVersion::IPv6);
    bool AnySocket = false;
    // The |= does not short-circuit, so the IPv6 sockets are checked and reported even when an
    // IPv4 socket has opened.
    for (const TIpVersion Version : {TIpVersion::IPv4, TIpVersion::IPv6}) AnySocket |= CheckSockets(Report, Version);
    if (!platform::ProcessHasNetRaw()) CheckCapability(Report, AnySocket);
    // Runs last because its remedies refer the reader to the failures above it.
    Diagnosis.Works = CheckEcho(Report, Options);
    return Diagnosis;
}

std::string DiagnosisVerdict(const TDiagnosis& Diagnosis)
{
    return Diagnosis.Works ? "a ping works" : "a ping cannot be sent or came back with an error";
}

std::string DiagnosisText(const TDiagnosis& Diagnosis)
{
    std::string Text;
    for (const TFinding& Finding : Diagnosis.Findings) {
        // Indexed by the level's numeric value, so the order must follow TFindingLevel. The marks
        // are all six characters wide, which aligns the texts after them.
        static constexpr const char* Marks[] = {"ok    ", "note  ", "FAIL  "};
        Text += Marks[static_cast<int>(Finding.Level)] + Finding.Text + '\n';
        if (Finding.Level == TFindingLevel::Fail) Text += "  -> " + Finding.Remedy + '\n';
    }
    return Text + DiagnosisVerdict(Diagnosis) + '\n';
}

}  // namespace harrowmark::app
