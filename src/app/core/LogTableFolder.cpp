#include "app/core/LogTableFolder.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace harrowmark::app {

namespace {

// The folder made when missing (private to the user, as every folder the
// program makes), as an absolute path ending in '/'.
std::string MadeFolder(const std::string& Folder)
{
    std::string Path = std::filesystem::absolute(Folder).lexically_normal().string();
    if (Path.back() != '/') Path += '/';
    if (const int Error = platform::MakePrivateFolders(Path); Error != 0)
        throw std::runtime_error("Cannot create the folder " + Path + ": " + std::strerror(Error));
    return Path;
}

}  // namespace

std::string LogTableFolder(const std::string& Dir, const std::string& Program)
{
    if (!Dir.empty()) return MadeFolder(Dir);
    if (!Program.empty() && platform::FolderWritable(Program)) return Program;
    const std::string Data = platform::UserDataFolder();
    if (Data.empty()) throw std::runtime_error("No folder for the log table: set HOME or XDG_DATA_HOME, or give --dir");
    return MadeFolder(Data + "harrowmark/");
}

}  // namespace harrowmark::app
