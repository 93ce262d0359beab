/*
 * Asks whether standard output is a terminal and how many columns it has, 0 when the size query
 * fails.
 */
#include "platform/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace harrowmark::platform {

bool StandardOutputIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

int StandardOutputColumns()
{
    winsize Size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &Size) != 0) return 0;
    return Size.ws_col;
}

}  // namespace harrowmark::platform
