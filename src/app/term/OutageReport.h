#pragma once
// harrowmark-term --outages: the host's outages in the log table over the
// range asked for, one line each, then a line of totals; "No rows ..." when
// the range holds none of the host's rows. Errors (no table, a damaged or
// locked one) go to Err.

#include "app/term/TermOptions.h"

#include <iosfwd>

namespace harrowmark::app {

// The exit status: 0 when the log was read, 2 when it could not be.
int PrintOutages(const TTermOptions& Options, std::ostream& Out, std::ostream& Err);

}  // namespace harrowmark::app
