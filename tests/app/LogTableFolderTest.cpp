// Where the log table lives: the program's folder when writable, else the
// operator's data folder (made on demand), and --dir above both. The
// unwritable case runs in a child that has become an ordinary user, since
// root may write anywhere.
#include "app/core/LogTableFolder.h"
#include "db/engine/file/FileTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harrowmark::app {
namespace {

using cairn::testing::TTempFolder;

TEST(LogTableFolder, AWritableProgramFolderHoldsTheTableAndDirOverridesIt)
{
    TTempFolder Program;
    EXPECT_EQ(LogTableFolder({}, Program.Path()), Program.Path());
    TTempFolder Other;
    const std::string Nested = Other.Path() + "a/b";
    EXPECT_EQ(LogTableFolder(Nested, Program.Path()), Nested + "/");
    EXPECT_TRUE(std::filesystem::is_directory(Nested));
    EXPECT_EQ(LogTableFolder(Other.Path() + "a/./b/", Program.Path()), Nested + "/");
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
            const bool Made = std::filesystem::is_directory(First) && std::filesystem::is_directory(Second);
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
