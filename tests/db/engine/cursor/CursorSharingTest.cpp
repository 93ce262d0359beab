// Cursors in different processes on one shared table: a writer kept out by
// another process's write lock.
#include "CursorFixture.h"

#include <optional>
#include <unistd.h>

namespace cairn::testing {
namespace {

using CursorSharingTest = CursorTest;

TEST_F(CursorSharingTest, AWriterKeptOutByAnotherProcessRaisesTheWriteLockError)
{
    CreateLogTable();
    int toChild[2];
    int toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    char byte = 0;
    auto writer = OpenCursor(QuickFolder());
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 0;
        std::unique_ptr<TDataCursor> holder;  // holds the lock until the child ends
        try {
            holder = OpenCursor(QuickFolder());
            holder->WriteLockTable();
        } catch (...) {
            code = 1;
        }
        (void)!::write(toParent[1], "x", 1);
        (void)!::read(toChild[0], &byte, 1);
        ::_exit(code);
    }
    // Whatever happens here, the child is let go and waited for.
    struct TRelease {
        TRelease(int ToChild, pid_t Pid) : Fd(ToChild), Child(Pid) {}
        int Fd;
        pid_t Child;
        ~TRelease()
        {
            (void)!::write(Fd, "x", 1);
            ::waitpid(Child, nullptr, 0);
        }
    };
    std::optional<TRelease> release;
    release.emplace(toChild[1], child);
    ASSERT_EQ(::read(toParent[0], &byte, 1), 1);
    EXPECT_EQ(ErrorCodeOf([&] { Append(*writer, "a"); }), CAIRN_WRITELOCK);
    EXPECT_EQ(writer->TotalRecordCount(), 0);
    EXPECT_EQ(writer->DataTable()->DataTableLocks()->LockStates(), 0);
    release.reset();
    Append(*writer, "a");
    EXPECT_EQ(Scan(*writer), std::vector<std::string>{"a"});
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        ::close(fd);
}

}  // namespace
}  // namespace cairn::testing
