// TDataEngine::GetTempFileName.
#include "db/engine/core/DataEngine.h"

#include "platform/Platform.h"

#include <filesystem>
#include <system_error>

namespace cairn {
namespace {

bool ExistsOnDisk(const std::string& Path)
{
    std::error_code error;
    // symlink_status: a dangling link still occupies the name. A name that
    // cannot be looked at (a folder this process may not search) is left to
    // the create that follows, which fails with the reason.
    const std::filesystem::file_type type = std::filesystem::symlink_status(Path, error).type();
    return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
}

}  // namespace

// The Exists callback, when given, replaces the disk check. Only the name is returned; no file is
// created here.
std::string TDataEngine::GetTempFileName(const std::string& TempDirectory, const std::string& Extension,
                                         const std::function<bool(const std::string&)>& Exists) const
{
    std::string folder = TempDirectory;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    // Thread 1234567 in /tmp with extension .dat tries /tmp/123450.dat, then /tmp/123451.dat, and
    // so on.
    const std::string prefix = folder + std::to_string(harrowmark::platform::CurrentThreadNumber()).substr(0, 5);
    for (std::uint64_t counter = 0;; ++counter) {
        std::string candidate = prefix + std::to_string(counter) + Extension;
        if (!(Exists ? Exists(candidate) : ExistsOnDisk(candidate)))
            return candidate;
    }
}

}  // namespace cairn
