/*
 * Picks the folder's path from the environment and creates it level by level, since mkdir makes
 * one directory per call.
 */
#include "app/crash/DataFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace harrowmark::app {

std::string OperatorDataFolder()
{
    // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory
    // rules say.
    const char* Data = std::getenv("XDG_DATA_HOME");
    if (Data && Data[0] == '/') return std::string(Data) + "/harrowmark";
    const char* Home = std::getenv("HOME");
    if (Home && Home[0] == '/') return std::string(Home) + "/.local/share/harrowmark";
    return {};
}

bool CreateOperatorDataFolder(const std::string& Folder)
{
    if (Folder.empty()) return false;
    // Starting at 1 skips the root slash: "/home/a" gives "/home", then "/home/a", where npos
    // takes the whole path and ends the loop.
    for (std::size_t Slash = Folder.find('/', 1);; Slash = Folder.find('/', Slash + 1)) {
        const std::string Part = Folder.substr(0, Slash);
        if (::mkdir(Part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (Slash == std::string::npos) break;
    }
    struct stat Status {};
    // mkdir also reports EEXIST for a plain file, so this confirms a directory.
    return ::stat(Folder.c_str(), &Status) == 0 && S_ISDIR(Status.st_mode);
}

}  // namespace harrowmark::app
