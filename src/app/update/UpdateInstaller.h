#pragma once
// Putting a downloaded build in place of the installed program, and telling
// whether the system's package manager owns the program (then it must do
// the updating, or the two disagree about what is installed).

#include "app/update/UpdateSigning.h"

#include <string>
#include <string_view>

namespace harrowmark::app {

// Checks Build against Sha256 and replaces ProgramPath with it in one step:
// the build is written and flushed under a temporary name in the program's
// folder, given the program's permissions, then renamed over it. Any
// failure throws EUpdateError and leaves the installed program as it was.
void InstallBuild(std::string_view Build, const TSha256& Sha256, const std::string& ProgramPath);

// True when a file list of the package database (dpkg's "*.list" files in
// PackageDatabase) names ProgramPath or the file it resolves to.
bool InstalledByPackageManager(const std::string& ProgramPath, const std::string& PackageDatabase);

}  // namespace harrowmark::app
