#pragma once
// Where the log table lives. The program's own folder when this process may
// write there (a build tree, a copy in the operator's home); when it may not
// (a program installed into a system folder), the operator's data folder
// "harrowmark" under $XDG_DATA_HOME or ~/.local/share, made when missing. A
// folder given by the operator (--dir) overrides both. A missing folder is
// made, private to the user (0700); one that exists, perhaps shared by a
// group, keeps its permissions.

#include "platform/Platform.h"

#include <string>

namespace harrowmark::app {

// The folder, absolute and ending in '/'. Raises std::runtime_error when no
// folder can be found or the data folder cannot be made.
// Program is the program's own folder, ending in '/'.
std::string LogTableFolder(const std::string& Dir = {}, const std::string& Program = platform::ProgramFolder());

}  // namespace harrowmark::app
