#pragma once
// The folders the program keeps its files in: its own (where the executable
// is) and the operator's data folder.

#include <string>

namespace harrowmark::platform {

// The folder of the running executable, ending in '/'; empty when unknown.
std::string ProgramFolder();

// Whether this process may create files in the folder.
bool FolderWritable(const std::string& Folder);

// Creates Folder (absolute) and the missing folders above it, each made
// private to this user (mode 0700), since what the program keeps there is
// the operator's alone; folders that exist keep their permissions. Returns 0,
// or the errno of the failure.
int MakePrivateFolders(const std::string& Folder);

// $XDG_DATA_HOME, else $HOME/.local/share, ending in '/'; empty when neither
// is known.
std::string UserDataFolder();

// $HOME ending in '/'; empty when it is not an absolute path.
std::string HomeFolder();

}  // namespace harrowmark::platform
