/*
 * Keeps the session's list of open folders and hands out directories by reference, counting how
 * many openers share each one. OpenDataDirectory looks for a match by path and kind before it
 * creates a directory, and each call raises the use count by one. CloseDataDirectory lowers the
 * count and frees the directory at zero, so opens and closes must be paired and a reference must
 * not be used after its last close.
 */
#include "db/engine/session/DataSession.h"

#include "db/engine/core/DataEngine.h"
#include "db/engine/file/FileRegistry.h"
#include "db/engine/session/DataDirectory.h"
#include "db/engine/session/TableNames.h"

#include <algorithm>

namespace cairn {
namespace {

constexpr const char* MemoryDirectoryName = "Memory";

// Cuts from both ends the bytes whose code lies under Below. The casts matter where char is
// signed: bytes from 128 up would compare as negative and be trimmed off names in UTF-8. With
// Below 33, " /data\t" gives first 1 and last 6, so "/data"; a text of blanks alone ends with
// first equal to last and gives "".
std::string Trimmed(const std::string& Text, unsigned char Below)
{
    std::size_t first = 0;
    std::size_t last = Text.size();
    while (first < last && static_cast<unsigned char>(Text[first]) < Below)
        ++first;
    while (last > first && static_cast<unsigned char>(Text[last - 1]) < Below)
        --last;
    return Text.substr(first, last - first);
}

std::string WithSlash(std::string Path)
{
    if (!Path.empty() && Path.back() != '/')
        Path += '/';
    return Path;
}

}  // namespace

std::string NormalizeDirectoryPath(const std::string& Path)
{
    return WithSlash(Trimmed(Path, 33));
}

TDataSession::TDataSession(TDataEngine& DataEngine)
    : FDataEngine(DataEngine),
      FPrivateDirectory(DataEngine.Service<TFileRegistry>().FileSystem().TempFolder())
{
}

// The explicit loop fixes the order, which the vector's own destructor does not promise.
TDataSession::~TDataSession()
{
    // Newest first: a later directory may lean on what an earlier one holds.
    while (!FDataDirectoryList.empty())
        FDataDirectoryList.pop_back();
}

std::string TDataSession::PrivateDirectory() const
{
    if (!FPrivateDirectory.empty())
        return FPrivateDirectory;
    return FDataEngine.Service<TFileRegistry>().FileSystem().CurrentFolder();
}

// A blank value ends up empty, as WithSlash adds nothing to an empty path; PrivateDirectory then
// asks for the current folder at each call.
void TDataSession::SetPrivateDirectory(const std::string& Value)
{
    FPrivateDirectory = WithSlash(Trimmed(Value, 33));
}

TDataDirectory& TDataSession::OpenDataDirectory(const std::string& DataDirectoryName,
                                                const std::string& DataDirectoryPath,
                                                bool KeepSharedTablesOpen, bool, bool CompareNames)
{
    const bool inMemory = SameNameNoCase(DataDirectoryName, MemoryDirectoryName);
    std::string path = NormalizeDirectoryPath(DataDirectoryPath);
    if (inMemory && path.empty())
        path = FDataEngine.Service<TFileRegistry>().FileSystem().CurrentFolder();
    for (const auto& directory : FDataDirectoryList) {
        // The kind must match too, so an in-memory directory is not handed out for a folder on
        // disk with the same path.
        if (directory->InMemory() != inMemory || !SameNameNoCase(Trimmed(directory->Directory(), 33), path))
            continue;
        // Without CompareNames the name plays no part: a second open under another name gets the
        // directory with its first name.
        if (CompareNames && directory->Name() != DataDirectoryName.substr(0, MaxDataDirectoryNameLength))
            continue;
        // A reused directory keeps the FKeepTablesOpen of its first open; the argument of this
        // call has no effect on it.
        directory->IncUseCount();
        return *directory;
    }
    auto directory = std::make_unique<TDataDirectory>(*this, DataDirectoryName, path, inMemory);
    directory->IncUseCount();
    directory->FKeepTablesOpen = KeepSharedTablesOpen;
    FDataDirectoryList.push_back(std::move(directory));
    return *FDataDirectoryList.back();
}

void TDataSession::CloseDataDirectory(TDataDirectory& ExistingDataDirectory, bool)
{
    const auto it = std::find_if(FDataDirectoryList.begin(), FDataDirectoryList.end(),
                                 [&](const auto& d) { return d.get() == &ExistingDataDirectory; });
    if (it == FDataDirectoryList.end() || (*it)->UseCount() == 0)
        return;
    (*it)->DecUseCount();
    if ((*it)->UseCount() > 0)
        return;
    // Taken out of the list first and destroyed on return, so code run by its destructor no longer
    // finds it in the session.
    std::unique_ptr<TDataDirectory> closing = std::move(*it);
    FDataDirectoryList.erase(it);
}

}  // namespace cairn
