/*
 * One flag carries the signal number from the handler to the functions that poll it, until
 * ResumeAfterInterrupt clears it.
 */
#include "StopSignals.h"

namespace cairnsql {

namespace {

volatile std::sig_atomic_t Requested = 0;

extern "C" void AskToStop(int Signal)
{
    Requested = Signal;
}

void CatchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = AskToStop;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

void InstallStopHandlers()
{
    CatchStopSignals();
    std::signal(SIGPIPE, SIG_IGN);
}

int StopSignal() { return Requested; }

bool StopRequested() { return Requested != 0; }

void ResumeAfterInterrupt()
{
    // Cleared before catching again: the other order could wipe out a signal just caught.
    Requested = 0;
    CatchStopSignals();
}

int EndBySignal(int Signal)
{
    std::signal(Signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, Signal);
    // Were it still blocked, the signal would stay pending and raise would return.
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(Signal);
    return 128 + Signal;
}

}  // namespace cairnsql
