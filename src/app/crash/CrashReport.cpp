/*
 * Composes the crash report as strings and leaves writing them to the caller. CrashReportText puts
 * the heading first, then the error and the trace. The distribution's name is read from
 * /etc/os-release and the kernel's details from uname each time a heading is built.
 */
#include "app/crash/CrashReport.h"

#include "app/crash/UtcTime.h"

#include <sys/utsname.h>

#include <fstream>

namespace harrowmark::app {

namespace {

// The distribution's own name for itself, when it gives one.
std::string DistributionName()
{
    std::ifstream Release("/etc/os-release");
    std::string Line;
    while (std::getline(Release, Line)) {
        if (Line.rfind("PRETTY_NAME=", 0) != 0) continue;
        std::string Value = Line.substr(12);
        // The size test keeps a lone quote, which is both first and last character, from being cut
        // as a pair. Escapes inside the quotes stay as they are.
        if (Value.size() >= 2 && Value.front() == '"' && Value.back() == '"') Value = Value.substr(1, Value.size() - 2);
        return Value;
    }
    return {};
}

std::string OneLine(std::string Text)
{
    for (char& C : Text) {
        if (C == '\n' || C == '\r') C = ' ';
    }
    return Text;
}

}  // namespace

std::string UtcTimeText(std::time_t Time)
{
    char Text[UtcTimeTextSize];
    FormatUtcTime(static_cast<long long>(Time), Text);
    return Text;
}

std::string VersionLine()
{
    return std::string("Version: ") + HARROWMARK_VERSION + "\n";
}

std::string OperatingSystemLine()
{
    std::string Line = "Operating system: ";
    const std::string Distribution = DistributionName();
    // Without a distribution name the line goes straight on to the kernel's details.
    if (!Distribution.empty()) Line += Distribution + "; ";
    struct utsname Name {};
    if (::uname(&Name) == 0) {
        Line += std::string(Name.sysname) + " " + Name.release + " " + Name.machine;
    } else {
        Line += "unknown";
    }
    return Line + "\n";
}

std::string CrashReportHeading(std::time_t Time)
{
    return CrashReportTitle + VersionLine() + "Time: " + UtcTimeText(Time) + "\n" + OperatingSystemLine();
}

std::string CrashReportText(const std::string& Error, const std::string& Trace, std::time_t Time)
{
    // The trace is appended as it comes, so its line breaks must already be in it; an empty one
    // gets the placeholder.
    return CrashReportHeading(Time) + "Error: " + OneLine(Error) + "\n\nStack trace:\n" +
           (Trace.empty() ? std::string("(not available)\n") : Trace);
}

}  // namespace harrowmark::app
