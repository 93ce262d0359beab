/*
 * Turns signals into bytes that ordinary code can read. OnSignal writes the signal's number into a
 * non-blocking pipe, and Take drains the pipe until it is empty. The handler finds the pipe
 * through the global WriteEnd, which is why a second pipe is refused while one exists.
 */
#include "platform/SignalPipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace harrowmark::platform {

namespace {

volatile std::sig_atomic_t WriteEnd = -1;

extern "C" void OnSignal(int Signal)
{
    // The handler may run between a failed call and the check of its errno, so the value is put
    // back.
    const int SavedErrno = errno;
    const unsigned char Byte = static_cast<unsigned char>(Signal);
    // A full pipe already holds a wake-up: the byte may go.
    [[maybe_unused]] const ssize_t Written = ::write(WriteEnd, &Byte, 1);
    errno = SavedErrno;
}

}  // namespace

TSignalPipe::TSignalPipe()
{
    if (WriteEnd != -1) throw std::logic_error("one signal pipe per process");
    int Ends[2];
    if (::pipe2(Ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    FRead = Ends[0];
    FWrite = Ends[1];
    WriteEnd = FWrite;
}

TSignalPipe::~TSignalPipe()
{
    // Handlers go first: a signal arriving after the close must not write to a closed descriptor.
    for (const int Signal : FWatched) std::signal(Signal, SIG_DFL);
    WriteEnd = -1;
    ::close(FRead);
    ::close(FWrite);
}

void TSignalPipe::Watch(int Signal, bool Once)
{
    struct sigaction Action {};
    Action.sa_handler = OnSignal;
    sigemptyset(&Action.sa_mask);
    // With Once the default action is back as soon as the handler starts, so a second SIGINT would
    // end the process.
    Action.sa_flags = SA_RESTART | (Once ? SA_RESETHAND : 0);
    if (::sigaction(Signal, &Action, nullptr) != 0) throw std::system_error(errno, std::generic_category(), "sigaction");
    FWatched.push_back(Signal);
}

std::vector<int> TSignalPipe::Take()
{
    std::vector<int> Signals;
    unsigned char Bytes[64];
    ssize_t Count;
    while ((Count = ::read(FRead, Bytes, sizeof Bytes)) > 0) Signals.insert(Signals.end(), Bytes, Bytes + Count);
    return Signals;
}

}  // namespace harrowmark::platform
