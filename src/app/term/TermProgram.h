#pragma once
// harrowmark-term: parses the command line, starts monitoring HOST at once
// and runs until --count requests went out or Ctrl+C (SIGINT) or SIGTERM
// arrives; then it prints the statistics to standard error. Returns the exit
// status: 0 when at least one echo reply came back, 1 when none did, 2 for a
// bad command line or when errors kept every exchange from completing.

namespace harrowmark::app {

int RunTerminal(int argc, char** argv);

}  // namespace harrowmark::app
