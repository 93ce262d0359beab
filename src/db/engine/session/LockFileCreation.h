#pragma once
// Making a folder's lock file: written whole under a temporary name, flushed,
// and linked into place, so that nobody ever opens a half-written list.
// Callers hold the folder's exclusive lock (see DataDirectoryLocks.h), so no
// other session opens the name while it is being made.

#include <string>
#include <vector>

namespace cairn {

class TDataDirectory;
class TDataEngine;

// The lock file of Folder ("" or ending in '/') listing Names, table IDs 1,
// 2, 3 ... in that order. 0, also when a lock file of that name exists
// already, or the errno of the failure.
int PublishLockFile(TDataEngine& Engine, const std::string& Folder, const std::vector<std::string>& Names);

// The same listing every data file of the directory's folder.
int PublishLockFile(const TDataDirectory& Directory);

// Replaces Folder's lock file by a new one listing every data file of the
// folder, as the first open of the folder would make it, for a lock file
// that is damaged. Only while no process has it open, nor works in the
// folder: 0, EWOULDBLOCK when one does, or the errno of another failure.
int RebuildLockFile(TDataEngine& Engine, const std::string& Folder);

}  // namespace cairn
