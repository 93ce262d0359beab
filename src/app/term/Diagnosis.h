#pragma once
// harrowmark-term --diagnose HOST: why a ping to HOST cannot be sent, and what
// to do about it (the checks of PingDiagnosis.h). Each check writes one line,
// "ok" or "FAIL" (or "note"), and a failure a second line with the remedy
// after "  -> ".

#include "app/term/TermOptions.h"

#include <ostream>

namespace harrowmark::app {

// Writes the findings to Out; 0 when the echo came back, else 2.
int Diagnose(const TTermOptions& Options, std::ostream& Out);

}  // namespace harrowmark::app
