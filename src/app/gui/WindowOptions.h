#pragma once
// The command line of harrowmark, the desktop window:
//
//   harrowmark [--dir FOLDER] [Qt's options, such as -platform NAME]
//   harrowmark --help | --version
//
// Every monitoring setting lives in the window. The command line is read in
// two steps: ReadWindowOptions before the application object exists (so
// --help, --version and a mistyped long option are answered without a
// display and before any folder or lock file is made), and
// RefuseLeftOptions on what the application object left of it, once Qt has
// taken its own options (which begin with one dash).

#include <stdexcept>
#include <string>
#include <vector>

namespace harrowmark::app {

// A command line the window does not take; the message says why.
class EWindowUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TWindowOptions {
    std::string Dir;  // --dir; empty: the default folder
    bool Help = false;
    bool Version = false;
};

extern const char* const WindowUsage;

// Args are the arguments after the program name. Raises EWindowUsage for an
// unknown option of two dashes or a --dir without a folder.
TWindowOptions ReadWindowOptions(const std::vector<std::string>& Args);

// Left: the arguments after the program name that Qt did not take. Raises
// EWindowUsage for any that is not the window's own (an option or a word).
void RefuseLeftOptions(const std::vector<std::string>& Left);

}  // namespace harrowmark::app
