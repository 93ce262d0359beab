#pragma once
// How cairn-sql stops. The first SIGINT or SIGTERM asks the run to stop: the
// engine asks StopRequested between records and abandons the statement
// (EInterrupted); the handler then goes (SA_RESETHAND), so a second signal
// ends the process at once. No SA_RESTART: a read of the input that the
// signal breaks off returns, and no further statement starts.
//
// SIGPIPE is ignored, so a write to a closed standard output fails instead
// of killing the process between two writes of a table: the run notices,
// stops (EOutputClosed), closes its tables and then ends by SIGPIPE itself,
// as a filter whose reader went away does, without a message.

#include <csignal>
#include <stdexcept>

namespace cairnsql {

void InstallStopHandlers();
// The signal that asked the run to stop, 0 while none did.
int StopSignal();
bool StopRequested();
// At the prompt a SIGINT abandons the statement (or the line), not the
// session: forget it and catch the next one again.
void ResumeAfterInterrupt();

// Standard output went away (a closed pipe).
class EOutputClosed : public std::runtime_error {
public:
    EOutputClosed() : std::runtime_error("standard output closed") {}
};

// Ends the process by Signal (with its default action), as its exit status
// tells the shell; returns 128 + Signal should the signal not end it.
int EndBySignal(int Signal);

}  // namespace cairnsql
