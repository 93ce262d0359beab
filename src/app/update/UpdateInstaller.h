#pragma once
// Putting a downloaded build in place of the installed program, and telling
// whether the system's package manager owns the program (then it must do
// the updating, or the two disagree about what is installed).

#include "app/update/UpdateSigning.h"

#include <string>
#include <string_view>

namespace harrowmark::app {

// What the installed program held that its replacement does not get: a
// downloaded file never runs with more rights than its user's, so the
// set-user-ID and set-group-ID bits and file capabilities (cap_net_raw,
// which lets ordinary users open raw sockets) stay behind.
struct TDroppedPrivileges {
    bool SetId = false;
    bool Capabilities = false;
};

// Checks Build against Sha256 and replaces ProgramPath with it in one step:
// the build is written and flushed under a temporary name in the program's
// folder, given the program's read, write and execute permissions (nothing
// more), then renamed over it. Any failure throws EUpdateError and leaves
// the installed program as it was.
TDroppedPrivileges InstallBuild(std::string_view Build, const TSha256& Sha256, const std::string& ProgramPath);

// What the operator must do to give the new program back what Dropped says
// it lost; empty when it lost nothing.
std::string DroppedPrivilegesText(const TDroppedPrivileges& Dropped, const std::string& ProgramPath);

// True when a file list of the package database (dpkg's "*.list" files in
// PackageDatabase) names ProgramPath or the file it resolves to.
bool InstalledByPackageManager(const std::string& ProgramPath, const std::string& PackageDatabase);

}  // namespace harrowmark::app
