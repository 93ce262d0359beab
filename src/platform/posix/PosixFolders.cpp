/*
 * Finds the program, home and user data folders, and creates or checks folders. The finders return
 * a path that ends in a slash, ready for a file name, or an empty string when there is none, which
 * callers must check first.
 */
#include "platform/Folders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace harrowmark::platform {

namespace {

std::string WithSlash(std::string Folder)
{
    if (!Folder.empty() && Folder.back() != '/') Folder += '/';
    return Folder;
}

}  // namespace

std::string ProgramFolder()
{
    std::error_code Error;
    const std::filesystem::path Program = std::filesystem::read_symlink("/proc/self/exe", Error);
    if (Error) return {};
    return WithSlash(Program.parent_path().string());
}

bool FolderWritable(const std::string& Folder)
{
    // Creating a file in a folder takes search permission as well as write permission.
    return ::access(Folder.c_str(), W_OK | X_OK) == 0;
}

int MakePrivateFolders(const std::string& Folder)
{
    if (Folder.empty()) return ENOENT;
    // Creates the parents first: "/a/b" makes "/a", then "/a/b". The search starts at 1 because
    // the leading slash would give an empty first part.
    for (std::size_t Slash = Folder.find('/', 1);; Slash = Folder.find('/', Slash + 1)) {
        const std::string Part = Folder.substr(0, Slash);
        if (::mkdir(Part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        if (Slash == std::string::npos) break;
    }
    // EEXIST is also what mkdir reports for a plain file of that name, so the final path must
    // still prove to be a folder.
    struct stat Status {};
    if (::stat(Folder.c_str(), &Status) != 0) return errno;
    return S_ISDIR(Status.st_mode) ? 0 : ENOTDIR;
}

std::string UserDataFolder()
{
    // The base directory rules: a relative XDG_DATA_HOME is to be ignored.
    const char* DataHome = std::getenv("XDG_DATA_HOME");
    if (DataHome && DataHome[0] == '/') return WithSlash(DataHome);
    const std::string Home = HomeFolder();
    return Home.empty() ? std::string() : Home + ".local/share/";
}

std::string HomeFolder()
{
    const char* Home = std::getenv("HOME");
    return Home && Home[0] == '/' ? WithSlash(Home) : std::string();
}

}  // namespace harrowmark::platform
