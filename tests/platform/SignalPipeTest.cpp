// Caught signals arrive as readable bytes on the pipe, in order; a signal
// watched once falls back to its default action; the pipe is the process's
// only one and gives the signals back when it goes.

#include "platform/SignalPipe.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <stdexcept>

namespace harrowmark::platform {
namespace {

bool Readable(int Descriptor)
{
    pollfd Poll{Descriptor, POLLIN, 0};
    return ::poll(&Poll, 1, 0) == 1;
}

bool DefaultAction(int Signal)
{
    struct sigaction Current {};
    ::sigaction(Signal, nullptr, &Current);
    return Current.sa_handler == SIG_DFL;
}

TEST(SignalPipe, CaughtSignalsWakeTheWaitAndAreTakenInOrder)
{
    TSignalPipe Pipe;
    Pipe.Watch(SIGUSR1, false);
    Pipe.Watch(SIGUSR2, true);
    EXPECT_FALSE(Readable(Pipe.Descriptor()));
    EXPECT_TRUE(Pipe.Take().empty()) << "nothing caught: Take does not block";

    std::raise(SIGUSR1);
    std::raise(SIGUSR2);
    std::raise(SIGUSR1);
    EXPECT_TRUE(Readable(Pipe.Descriptor()));
    EXPECT_EQ(Pipe.Take(), (std::vector<int>{SIGUSR1, SIGUSR2, SIGUSR1}));
    EXPECT_FALSE(Readable(Pipe.Descriptor()));

    EXPECT_FALSE(DefaultAction(SIGUSR1)) << "watched for good";
    EXPECT_TRUE(DefaultAction(SIGUSR2)) << "watched once: the next one takes the default action";
    EXPECT_THROW(TSignalPipe Second, std::logic_error);
}

TEST(SignalPipe, TheDefaultActionsComeBackWhenThePipeGoes)
{
    {
        TSignalPipe Pipe;
        Pipe.Watch(SIGUSR1, false);
        EXPECT_FALSE(DefaultAction(SIGUSR1));
    }
    EXPECT_TRUE(DefaultAction(SIGUSR1));
    TSignalPipe Again;  // the one pipe of the process may be made anew
    EXPECT_GE(Again.Descriptor(), 0);
}

}  // namespace
}  // namespace harrowmark::platform
