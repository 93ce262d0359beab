#pragma once
// harrowmark-term --path HOST: rounds of path probes to HOST, one every
// interval (the first at once), until --count rounds or Ctrl+C. On a
// terminal the hop table is redrawn in place after each round, with the
// route changes seen below it; otherwise each round appends its table as
// plain lines, and a route change its own line as it is seen. Probes run on
// this thread; reverse names are looked up on a worker thread, so a slow
// resolver only leaves a name out of a table. Returns the exit status: 0
// when the host answered in some round, 1 when it never did, 2 when HOST
// does not resolve or probes cannot be sent.

#include "app/term/TermOptions.h"

namespace harrowmark::app {

int RunPath(const TTermOptions& Options);

}  // namespace harrowmark::app
