#pragma once
// What the program's standard streams are connected to.

namespace harrowmark::platform {

// Whether standard output is a terminal (and can hold a status line).
bool StandardOutputIsTerminal();

}  // namespace harrowmark::platform
