#pragma once
// The operator's data folder: $XDG_DATA_HOME/harrowmark, else
// ~/.local/share/harrowmark. Thread safety: reads the environment only.

#include <string>

namespace harrowmark::app {

// The folder's path, without creating it; empty when neither
// XDG_DATA_HOME nor HOME is set to an absolute path.
std::string OperatorDataFolder();

// Creates the folder and the missing folders above it (mode 0700 for the
// ones created); returns false when that fails.
bool CreateOperatorDataFolder(const std::string& Folder);

}  // namespace harrowmark::app
