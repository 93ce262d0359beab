#pragma once
// harrowmark-term: parses the command line, sends the first request to HOST
// at once and runs until --count requests went out or Ctrl+C (SIGINT) or
// SIGTERM arrives; then it prints the statistics to standard output. A HOST
// that does not resolve at the first request ends it at once. Returns the
// exit status: 0 when at least one echo reply came back, 1 when none did, 2
// for a bad command line, a HOST that does not resolve, or when errors kept
// every exchange from completing.

namespace harrowmark::app {

int RunTerminal(int argc, char** argv);

}  // namespace harrowmark::app
