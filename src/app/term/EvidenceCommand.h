#pragma once
// harrowmark-term --evidence DIR: the evidence pack of the host's log over
// the range asked for (the whole log up to now by default) written into
// DIR, and one line saying what went in; a range without any of the host's
// rows is said so and writes nothing. Makes its own QGuiApplication (on the
// offscreen platform unless another is asked for), which fonts need.

#include "app/term/TermOptions.h"

#include <iosfwd>

namespace harrowmark::app {

// The exit status: 0 when the pack was written, 1 when the range held no
// rows, 2 when the log could not be read or the pack not written.
int WriteEvidence(int argc, char** argv, const TTermOptions& Options, std::ostream& Out, std::ostream& Err);

}  // namespace harrowmark::app
