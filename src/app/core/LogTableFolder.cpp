/*
 * Chooses between the given folder, the program's if writable, and the user's data folder, in that
 * order. A given folder that cannot be made raises an error instead of falling through to the
 * next.
 */
#include "app/core/LogTableFolder.h"

#include "platform/Folders.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace harrowmark::app {

namespace {

// The folder made when missing, as an absolute path ending in '/'.
std::string MadeFolder(const std::string& Folder)
{
    // With /home/op as the current folder, logs/../data becomes /home/op/data/ once the next line
    // has added the slash.
    std::string Path = std::filesystem::absolute(Folder).lexically_normal().string();
    if (Path.back() != '/') Path += '/';
    std::error_code Error;
    std::filesystem::create_directories(Path, Error);
    if (Error) throw std::runtime_error("Cannot create the folder " + Path + ": " + Error.message());
    return Path;
}

}  // namespace

std::string LogTableFolder(const std::string& Dir)
{
    if (!Dir.empty()) return MadeFolder(Dir);
    const std::string Program = platform::ProgramFolder();
    if (!Program.empty() && platform::FolderWritable(Program)) return Program;
    const std::string Data = platform::UserDataFolder();
    if (Data.empty()) throw std::runtime_error("No folder for the log table: set HOME or XDG_DATA_HOME, or give --dir");
    return MadeFolder(Data + "harrowmark/");
}

}  // namespace harrowmark::app
