#include "app/crash/FatalSignalReport.h"

#include "app/crash/CrashReport.h"
#include "app/crash/DataFolder.h"
#include "app/crash/FrameLine.h"
#include "app/crash/StackTrace.h"
#include "app/crash/SymbolName.h"
#include "app/crash/UtcTime.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace harrowmark::app {

namespace {

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Everything the handler writes that does not change, prepared at
// installation, since the handler may not allocate.
char ReportPath[4096];
char PartPath[4096];
char Opening[256];  // title and version
char System[512];   // the operating-system line
// Big enough for the unwinder under the sanitizers, which use more stack.
alignas(16) char AlternateStack[256 * 1024];
volatile sig_atomic_t Handling = 0;

bool CopyInto(char* Target, std::size_t Size, const std::string& Text)
{
    if (Text.size() >= Size) return false;
    std::memcpy(Target, Text.c_str(), Text.size() + 1);
    return true;
}

const char* SignalName(int Signal) noexcept
{
    switch (Signal) {
    case SIGSEGV: return "Segmentation fault";
    case SIGBUS: return "Bus error";
    case SIGFPE: return "Floating point exception";
    case SIGILL: return "Illegal instruction";
    case SIGABRT: return "Aborted";
    default: return "Fatal signal";
    }
}

void WriteAll(int File, const char* Text, std::size_t Length) noexcept
{
    while (Length > 0) {
        const ssize_t Written = ::write(File, Text, Length);
        if (Written <= 0) return;
        Text += Written;
        Length -= static_cast<std::size_t>(Written);
    }
}

void WriteText(int File, const TFixedText& Text) noexcept
{
    WriteAll(File, Text.Text(), Text.Length());
}

void WriteError(int File, int Signal, const siginfo_t* Info) noexcept
{
    char Buffer[1024];
    TFixedText Line(Buffer, sizeof Buffer);
    timespec Now{};
    ::clock_gettime(CLOCK_REALTIME, &Now);
    char Time[UtcTimeTextSize];
    FormatUtcTime(Now.tv_sec, Time);
    Line.Put(Opening).Put("Time: ").Put(Time).Put("\n").Put(System);
    WriteText(File, Line);
    TFixedText Error(Buffer, sizeof Buffer);
    Error.Put("Error: Fatal signal ").PutDecimal(static_cast<unsigned long>(Signal)).Put(" (").Put(SignalName(Signal));
    Error.Put(")");
    if (Info && (Signal == SIGSEGV || Signal == SIGBUS)) {
        Error.Put(" at address ").PutHex(reinterpret_cast<unsigned long>(Info->si_addr));
    }
    Error.Put("\n\nStack trace:\n");
    WriteText(File, Error);
}

// The frames from the one that received the signal outwards; the handler's
// own frames and the kernel's return trampoline are left out. The unwinder
// marks as the signal frame the one it reached through the trampoline.
void WriteTrace(int File) noexcept
{
    unw_context_t Context;
    unw_cursor_t Cursor;
    if (unw_getcontext(&Context) != 0 || unw_init_local(&Cursor, &Context) != 0) return;
    bool PastSignalFrame = false;
    int Number = 0;
    while (Number < 64 && unw_step(&Cursor) > 0) {
        if (!PastSignalFrame && !(PastSignalFrame = unw_is_signal_frame(&Cursor) > 0)) continue;
        char Buffer[FrameLineSize];
        TFixedText Line(Buffer, sizeof Buffer);
        FormatFrameLine(Line, Number++, Cursor);
        WriteText(File, Line);
    }
}

void OnFatalSignal(int Signal, siginfo_t* Info, void*)
{
    // A second fault inside the handler must not write again; the reset
    // action ends the process.
    if (!Handling) {
        Handling = 1;
        const int File = ::open(PartPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (File >= 0) {
            WriteError(File, Signal, Info);
            WriteTrace(File);
            ::close(File);
            // The finished report appears at once, never half written.
            ::rename(PartPath, ReportPath);
        }
    }
    // The action is back to the default: on return the signal ends the
    // process, also when it was sent rather than caused by a fault.
    ::raise(Signal);
}

}  // namespace

bool InstallFatalSignalReport(const std::string& Folder)
{
    if (!CreateOperatorDataFolder(Folder)) return false;
    const std::string Path = Folder + "/" + FatalReportName;
    if (!CopyInto(ReportPath, sizeof ReportPath, Path) || !CopyInto(PartPath, sizeof PartPath, Path + ".part") ||
        !CopyInto(Opening, sizeof Opening, CrashReportTitle + VersionLine()) ||
        !CopyInto(System, sizeof System, OperatingSystemLine())) {
        return false;
    }
    // The unwinder's first use may set itself up; do that now, not in the handler.
    TStackTrace::Capture().Text();

    stack_t Stack{};
    Stack.ss_sp = AlternateStack;
    Stack.ss_size = sizeof AlternateStack;
    ::sigaltstack(&Stack, nullptr);  // a stack overflow needs a stack of its own
    struct sigaction Action {};
    Action.sa_sigaction = OnFatalSignal;
    Action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&Action.sa_mask);
    for (const int Signal : FatalSignals) ::sigaction(Signal, &Action, nullptr);
    return true;
}

std::optional<std::string> PendingFatalReport(const std::string& Folder)
{
    std::ifstream File(Folder + "/" + FatalReportName, std::ios::binary);
    if (!File) return std::nullopt;
    std::ostringstream Text;
    Text << File.rdbuf();
    return DemangleNamesIn(Text.str());
}

void RemovePendingFatalReport(const std::string& Folder)
{
    std::remove((Folder + "/" + FatalReportName).c_str());
}

}  // namespace harrowmark::app
