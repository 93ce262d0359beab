/*
 * Replaces a program on disk by filling a new file beside it and renaming that over the old one.
 * InstallBuild takes a TTemporaryBuild through Write and then MoveTo, once each and in that order;
 * an exception on the way runs its destructor, which removes the file. What the old program held
 * is read before the rename, since afterwards its name leads to the new file. The other functions
 * only word the result or search the package lists.
 */
#include "app/update/UpdateInstaller.h"

#include "app/update/UpdateDescription.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace harrowmark::app {

namespace {

// Error is an errno value. The text promises an unchanged program, so this may be called only up
// to and including a failed rename, not after one that succeeded.
[[noreturn]] void Fail(const std::string& What, int Error)
{
    throw EUpdateError("The update could not be installed (" + What + ": " + std::strerror(Error) +
                       "); Harrowmark was left unchanged.");
}

// Owns the temporary file until it is renamed into place.
class TTemporaryBuild {
public:
    // The file lies in the program's own folder because rename cannot cross file systems. mkostemp
    // writes the chosen name over the six X characters, so FPath then holds the real one.
    explicit TTemporaryBuild(const std::string& ProgramPath) : FPath(ProgramPath + ".update-XXXXXX")
    {
        FFile = ::mkostemp(FPath.data(), O_CLOEXEC);
        if (FFile < 0) Fail("creating a file beside " + ProgramPath, errno);
    }
    // FFile of -1 and an empty FPath mark what is already done: Write closes the file, MoveTo
    // gives the name away.
    ~TTemporaryBuild()
    {
        if (FFile >= 0) ::close(FFile);
        if (!FPath.empty()) ::unlink(FPath.c_str());
    }
    // A copy would close the same descriptor and remove the same file a second time.
    TTemporaryBuild(const TTemporaryBuild&) = delete;
    TTemporaryBuild& operator=(const TTemporaryBuild&) = delete;

    void Write(std::string_view Bytes, mode_t Mode)
    {
        // One call may take only part of the bytes: if 4096 of 10000 are written, the next call
        // offers the remaining 5904.
        for (std::size_t Done = 0; Done < Bytes.size();) {
            const ssize_t Written = ::write(FFile, Bytes.data() + Done, Bytes.size() - Done);
            if (Written < 0 && errno == EINTR) continue;
            // A result of 0 sets no errno, so it is reported as a full disk.
            if (Written <= 0) Fail("writing " + FPath, Written < 0 ? errno : ENOSPC);
            Done += static_cast<std::size_t>(Written);
        }
        if (::fchmod(FFile, Mode) != 0) Fail("setting the permissions of " + FPath, errno);
        // Flushed before the rename, or a crash could leave the program's name on a file whose
        // contents never reached the disk.
        if (::fsync(FFile) != 0) Fail("flushing " + FPath, errno);
        const int Closing = ::close(FFile);
        // Reset before the result is looked at, so the destructor does not close the descriptor
        // again when Fail throws.
        FFile = -1;
        if (Closing != 0) Fail("writing " + FPath, errno);
    }

    void MoveTo(const std::string& ProgramPath)
    {
        if (::rename(FPath.c_str(), ProgramPath.c_str()) != 0) Fail("replacing " + ProgramPath, errno);
        FPath.clear();
    }

private:
    std::string FPath;
    int FFile = -1;
};

}  // namespace

TDroppedPrivileges InstallBuild(std::string_view Build, const TSha256& Sha256, const std::string& ProgramPath)
{
    if (Sha256Of(Build) != Sha256) {
        throw EUpdateError(
            "The downloaded build does not match its update description (its SHA-256 differs); "
            "Harrowmark was left unchanged.");
    }
    struct stat Program {};
    if (::stat(ProgramPath.c_str(), &Program) != 0) Fail("reading " + ProgramPath, errno);
    // With a size of 0 getxattr only returns the attribute's length, and a negative result when
    // there is none.
    const TDroppedPrivileges Dropped{(Program.st_mode & (S_ISUID | S_ISGID)) != 0,
                                     ::getxattr(ProgramPath.c_str(), "security.capability", nullptr, 0) >= 0};
    TTemporaryBuild Temporary(ProgramPath);
    // The mask keeps the nine permission bits: 04755 becomes 0755, without the set-user-ID bit.
    Temporary.Write(Build, Program.st_mode & 0777);
    Temporary.MoveTo(ProgramPath);
    // The rename lasts only once the folder is flushed too.
    const std::string Folder = std::filesystem::path(ProgramPath).parent_path().string();
    // A bare file name has an empty parent path, which stands for the current folder. Failures
    // from here on are not reported, because the new program is already in place.
    const int Directory = ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Directory >= 0) {
        ::fsync(Directory);
        ::close(Directory);
    }
    return Dropped;
}

std::string DroppedPrivilegesText(const TDroppedPrivileges& Dropped, const std::string& ProgramPath)
{
    if (!Dropped.SetId && !Dropped.Capabilities) return {};
    // The narrow right is what to give back, also in place of a set-user-ID
    // bit: raw sockets are all the program needs beyond its user's rights.
    const std::string What = Dropped.SetId && Dropped.Capabilities ? "its set-user-ID or set-group-ID bit and its capabilities"
                             : Dropped.SetId                       ? "its set-user-ID or set-group-ID bit"
                                                                   : "its capabilities";
    return "The old program's special permissions (" + What +
           ") were not passed on to the downloaded one. Until they are given back it pings over ICMP datagram "
           "sockets where the system allows them, or only for root. To let ordinary users ping over raw sockets "
           "again, run as root: setcap cap_net_raw+ep '" +
           ProgramPath + "'";
}

bool InstalledByPackageManager(const std::string& ProgramPath, const std::string& PackageDatabase)
{
    // Taking an error code keeps a package folder that cannot be opened from throwing: the loop
    // then has no entries and the answer is false.
    std::error_code Error;
    const std::string Resolved = std::filesystem::weakly_canonical(ProgramPath, Error).string();
    for (const auto& Entry : std::filesystem::directory_iterator(PackageDatabase, Error)) {
        if (Entry.path().extension() != ".list") continue;
        std::ifstream List(Entry.path());
        std::string Line;
        while (std::getline(List, Line)) {
            // Whole lines are compared, so a longer path that merely begins with the program's
            // does not count.
            if (Line == ProgramPath || Line == Resolved) return true;
        }
    }
    return false;
}

}  // namespace harrowmark::app
