/*
 * Tells a terminal on standard output from a file or pipe.
 */
#include "platform/Terminal.h"

#include <unistd.h>

namespace harrowmark::platform {

bool StandardOutputIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace harrowmark::platform
