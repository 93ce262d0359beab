// Where the log table lives: the program's folder when writable, else the
// operator's data folder (made on demand), and --dir above both. The
// unwritable case runs in a child that has become an ordinary user, since
// root may write anywhere.
#include "app/core/LogTableFolder.h"
#include "db/engine/file/FileTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harrowmark::app {
namespace {

using cairn::testing::TTempFolder;

// The permission bits of a folder; 0 when it is missing.
unsigned ModeOf(const std::string& Path)
{
    struct stat Status {};
    return ::stat(Path.c_str(), &Status) == 0 ? Status.st_mode & 07777 : 0;
}

TEST(LogTableFolder, AWritableProgramFolderHoldsTheTableAndDirOverridesIt)
{
    TTempFolder Program;
    EXPECT_EQ(LogTableFolder({}, Program.Path()), Program.Path());
    TTempFolder Other;
    const std::string Nested = Other.Path() + "a/b";
    EXPECT_EQ(LogTableFolder(Nested, Program.Path()), Nested + "/");
    EXPECT_TRUE(std::filesystem::is_directory(Nested));
    // Every folder the program makes is the operator's alone.
    EXPECT_EQ(ModeOf(Other.Path() + "a"), 0700u);
    EXPECT_EQ(ModeOf(Nested), 0700u);
    EXPECT_EQ(LogTableFolder(Other.Path() + "a/./b/", Program.Path()), Nested + "/");
    // One that exists, perhaps shared by a group, keeps its permissions.
    ::chmod(Nested.c_str(), 02770);
    EXPECT_EQ(LogTableFolder(Nested, Program.Path()), Nested + "/");
    EXPECT_EQ(ModeOf(Nested), 02770u);
}

TEST(LogTableFolder, AnotherUserCannotWriteIntoTheDataFolderTheProgramMade)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    TTempFolder Home;
    ::chmod(Home.Path().c_str(), 0755);
    const std::string Folder = LogTableFolder(Home.Path() + ".local/share/harrowmark", Home.Path());
    for (const char* Part : {".local", ".local/share", ".local/share/harrowmark"})
        EXPECT_EQ(ModeOf(Home.Path() + Part), 0700u) << Part;
    const pid_t Child = ::fork();
    if (Child == 0) {
        int Status = 1;
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            // What stopped the logging: garbage written into the lock file.
            const int Fd = ::open((Folder + "cairn.lck").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            Status = Fd < 0 && errno == EACCES ? 0 : 3;
        }
        ::_exit(Status);
    }
    int Status = -1;
    ::waitpid(Child, &Status, 0);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0);
}

TEST(LogTableFolder, AnUnwritableProgramFolderSendsTheTableToTheOperatorsDataFolder)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    TTempFolder Program;  // root's, 0700: an ordinary user may not write there
    TTempFolder Data;
    ::chmod(Program.Path().c_str(), 0755);
    ::chmod(Data.Path().c_str(), 0777);
    const pid_t Child = ::fork();
    if (Child == 0) {
        int Status = 1;
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            ::setenv("XDG_DATA_HOME", Data.Path().c_str(), 1);
            const std::string First = LogTableFolder({}, Program.Path());
            ::unsetenv("XDG_DATA_HOME");
            ::setenv("HOME", (Data.Path() + "home").c_str(), 1);
            const std::string Second = LogTableFolder({}, Program.Path());
            const bool Made = ModeOf(First) == 0700 && ModeOf(Second) == 0700 &&
                              ModeOf(Data.Path() + "home/.local") == 0700;
            Status = First == Data.Path() + "harrowmark/" && Second == Data.Path() + "home/.local/share/harrowmark/" &&
                             Made
                         ? 0
                         : 3;
        }
        ::_exit(Status);
    }
    int Status = -1;
    ::waitpid(Child, &Status, 0);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0);
}

}  // namespace
}  // namespace harrowmark::app
