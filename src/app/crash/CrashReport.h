#pragma once
// The crash report: a text file the operator can send to the maker, with
// the program's version, the time, the operating system, the error and the
// stack trace. Layout:
//
//   Harrowmark crash report
//   Version: 1.0.0
//   Time: 2026-12-14 20:31:05 UTC
//   Operating system: Debian GNU/Linux 12 (bookworm); Linux 6.1.0-18-amd64 x86_64
//   Error: <the error's message, on one line>
//
//   Stack trace:
//   #0   0x000055d0c1a2b3c4 harrowmark::app::T_Main::...(...)+0x4c
//   ...

#include <ctime>
#include <string>

namespace harrowmark::app {

// The report's lines up to and including "Operating system: ..."; the fatal
// signal handler writes this part prepared in advance.
std::string CrashReportHeading(std::time_t Time);

// The whole report for Error with the named trace Trace.
std::string CrashReportText(const std::string& Error, const std::string& Trace, std::time_t Time);

// "2026-12-14 20:31:05 UTC"; also used by the signal handler, which cannot
// call the C library's time formatting.
std::string UtcTimeText(std::time_t Time);

// The first line of the report, which the heading and a fatal signal's
// report share.
inline constexpr const char* CrashReportTitle = "Harrowmark crash report\n";

// "Version: 1.0.0\n" and "Operating system: ...\n", for the signal handler.
std::string VersionLine();
std::string OperatingSystemLine();

}  // namespace harrowmark::app
