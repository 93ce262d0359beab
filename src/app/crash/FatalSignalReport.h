#pragma once
// A report for the crashes no handler can catch: when the process receives
// SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT, a handler writes a crash report
// (see CrashReport.h) with the signal and the stack into the operator's data
// folder, then lets the signal end the process as it would have. The next
// start finds the report and offers it to the operator.
//
// The handler uses async-signal-safe calls only (open, write, close,
// clock_gettime, and the unwinder's local walk, which libunwind declares
// safe there): everything else it needs is prepared at installation.

#include <optional>
#include <string>

namespace harrowmark::app {

// The report's name in the folder.
inline constexpr const char* FatalReportName = "crash-report.txt";

// Installs the handlers, writing into Folder (created when missing). Returns
// false, with nothing installed, when the folder cannot be created. Call
// once, early, from the main thread; a second call moves the report.
bool InstallFatalSignalReport(const std::string& Folder);

// The report a fatal signal left in Folder, with its mangled names made
// readable; nothing when there is none.
std::optional<std::string> PendingFatalReport(const std::string& Folder);

// Removes that report, once the operator has seen it.
void RemovePendingFatalReport(const std::string& Folder);

}  // namespace harrowmark::app
