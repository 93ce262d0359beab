#include "support/FuzzScratch.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace harrowmark::fuzz {

namespace {

namespace fs = std::filesystem;

std::string MakeScratch()
{
    // A run writes thousands of small files a second, and the folder's lock
    // file is flushed to the disk when made: memory spares the disk that.
    const char* tmp = std::getenv("TMPDIR");
    std::error_code ignored;
    const std::string base = tmp != nullptr && *tmp != '\0'          ? tmp
                             : fs::is_directory("/dev/shm", ignored) ? "/dev/shm"
                                                                     : "/tmp";
    std::string pattern = base + "/harrowmark-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch folder in " + pattern);
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(ScratchFolder(), ignored);
    });
    return pattern + '/';
}

// libFuzzer's flags whose value is a path.
constexpr std::string_view PathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict="};

std::string Absolute(const std::string& Base, std::string_view Path)
{
    return !Path.empty() && Path.front() == '/' ? std::string(Path) : Base + '/' + std::string(Path);
}

std::string AbsoluteArgument(const std::string& Base, std::string_view Argument, bool& HasArtifactPrefix)
{
    if (Argument.empty() || Argument.front() != '-')
        return Absolute(Base, Argument);
    for (const std::string_view flag : PathFlags) {
        if (!Argument.starts_with(flag))
            continue;
        HasArtifactPrefix = HasArtifactPrefix || flag == PathFlags[0];
        return std::string(flag) + Absolute(Base, Argument.substr(flag.size()));
    }
    return std::string(Argument);
}

}  // namespace

const std::string& ScratchFolder()
{
    // Never destroyed: the removal at exit still needs the name.
    static const std::string& folder = *new std::string(MakeScratch());
    return folder;
}

void ClearScratch()
{
    for (const fs::directory_entry& entry : fs::directory_iterator(ScratchFolder()))
        fs::remove_all(entry.path());
}

void EnterScratch(int* Argc, char*** Argv)
{
    const std::string base = fs::current_path().string();
    // libFuzzer keeps pointers into the arguments for the whole run.
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    bool hasArtifactPrefix = false;
    arguments.emplace_back((*Argv)[0]);
    for (int i = 1; i < *Argc; ++i)
        arguments.push_back(AbsoluteArgument(base, (*Argv)[i], hasArtifactPrefix));
    if (!hasArtifactPrefix)
        arguments.push_back("-artifact_prefix=" + base + '/');
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    *Argc = static_cast<int>(arguments.size());
    *Argv = pointers.data();
    setenv("TMPDIR", ScratchFolder().c_str(), 1);
    fs::current_path(ScratchFolder());
}

}  // namespace harrowmark::fuzz
