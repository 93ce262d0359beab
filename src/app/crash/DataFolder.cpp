#include "app/crash/DataFolder.h"

#include "platform/Folders.h"

#include <sys/stat.h>

#include <cerrno>

namespace harrowmark::app {

std::string OperatorDataFolder()
{
    const std::string Data = platform::UserDataFolder();
    return Data.empty() ? std::string() : Data + "harrowmark";
}

bool CreateOperatorDataFolder(const std::string& Folder)
{
    if (Folder.empty()) return false;
    for (std::size_t Slash = Folder.find('/', 1);; Slash = Folder.find('/', Slash + 1)) {
        const std::string Part = Folder.substr(0, Slash);
        if (::mkdir(Part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (Slash == std::string::npos) break;
    }
    struct stat Status {};
    return ::stat(Folder.c_str(), &Status) == 0 && S_ISDIR(Status.st_mode);
}

}  // namespace harrowmark::app
