#pragma once
// What the program's standard streams are connected to.

namespace harrowmark::platform {

// Whether standard output is a terminal (and can hold a status line).
bool StandardOutputIsTerminal();

// The width in columns of the terminal on standard output; 0 when it is no
// terminal or does not tell.
int StandardOutputColumns();

}  // namespace harrowmark::platform
