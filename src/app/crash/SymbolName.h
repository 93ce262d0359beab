#pragma once
// Readable names for the mangled symbols a stack walk finds.

#include <string>

namespace harrowmark::app {

// The demangled form of Symbol, or Symbol itself when it is no mangled name.
std::string DemangledName(const char* Symbol);

// Text with every mangled name in it ("_Z" up to the next blank or '+')
// replaced by its demangled form; used on traces written where demangling
// was not allowed, such as inside a signal handler.
std::string DemangleNamesIn(const std::string& Text);

}  // namespace harrowmark::app
