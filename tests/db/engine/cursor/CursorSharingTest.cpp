// Cursors in different processes on one shared table: what a reader sees of
// another process's inserts and when, reading runs of slots at once, and a
// writer kept out by another process's write lock.
#include "CursorFixture.h"

#include <optional>
#include <unistd.h>

namespace cairn::testing {
namespace {

class CursorSharingTest : public CursorTest {
protected:
    // Appends hosts wFrom ... wFrom+Count-1 in a process of its own.
    int AppendElsewhere(int From, int Count)
    {
        return RunInChild([&] {
            auto cursor = OpenCursor(QuickFolder());
            for (int i = From; i < From + Count; ++i)
                Append(*cursor, "w" + std::to_string(i));
            return 0;
        });
    }

    static std::string Next(TDataCursor& Cursor)
    {
        std::vector<std::uint8_t> row(Cursor.RecordSize());
        return Cursor.GetNextRecord(row) == 0 ? HostOf(Cursor, row) : "(end)";
    }

    static std::string Prior(TDataCursor& Cursor)
    {
        std::vector<std::uint8_t> row(Cursor.RecordSize());
        return Cursor.GetPriorRecord(row) == 0 ? HostOf(Cursor, row) : "(begin)";
    }
};

TEST_F(CursorSharingTest, AReaderSeesOtherProcessesRowsOnItsNextCacheMissOrLockAndNotBefore)
{
    CreateLogTable();
    ASSERT_EQ(AppendElsewhere(0, 6), 0);
    auto reader = OpenCursor(QuickFolder());
    TDataFile& data = reader->DataTable()->DataFile();
    data.SetReadAheadBuffers(2);
    data.FreeBuffers();
    const std::int64_t readAhead = reader->TotalSizeReadAheads();
    EXPECT_EQ(Next(*reader), "w0");  // slots 1 and 2 read at once
    EXPECT_EQ(reader->TotalSizeReadAheads() - readAhead, 2);

    ASSERT_EQ(AppendElsewhere(6, 3), 0);
    const std::int64_t misses = data.CacheMisses();
    EXPECT_EQ(Next(*reader), "w1");
    EXPECT_EQ(Prior(*reader), "w0");
    EXPECT_EQ(Next(*reader), "w1");
    EXPECT_EQ(reader->RecordCount(), 6) << "served from the cache, without a lock";
    EXPECT_EQ(data.CacheMisses(), misses);
    EXPECT_EQ(reader->DataTable()->DataTableLocks()->LockStates(), 0);

    // Slot 3 is not cached: the miss takes the read lock and finds the change.
    EXPECT_EQ(Next(*reader), "w2");
    EXPECT_EQ(reader->RecordCount(), 9);
    EXPECT_EQ(reader->RecordNumber(), 3);
    for (int i = 3; i < 9; ++i)
        EXPECT_EQ(Next(*reader), "w" + std::to_string(i));
    EXPECT_EQ(Next(*reader), "(end)");

    // The end of the rows it knows of is a miss too: a reader polling there
    // sees new rows.
    ASSERT_EQ(AppendElsewhere(9, 2), 0);
    EXPECT_EQ(Prior(*reader), "w8");
    EXPECT_EQ(reader->RecordCount(), 9);
    EXPECT_EQ(Next(*reader), "w9");
    EXPECT_EQ(reader->RecordCount(), 11);
    EXPECT_EQ(Next(*reader), "w10");

    // Any lock sees them.
    ASSERT_EQ(AppendElsewhere(11, 1), 0);
    EXPECT_EQ(Prior(*reader), "w9");
    EXPECT_EQ(reader->RecordCount(), 11);
    reader->WriteLockTable();
    reader->WriteUnlockTable();
    EXPECT_EQ(reader->RecordCount(), 12);
    EXPECT_EQ(reader->DataTable()->DataTableLocks()->LockStates(), 0);
}

TEST_F(CursorSharingTest, AScanReadsRunsOfConsecutiveSlotsAtOnceInItsDirection)
{
    CreateLogTable();
    auto cursor = OpenCursor(QuickFolder());
    for (int i = 0; i < 40; ++i)
        Append(*cursor, "h" + std::to_string(i));
    auto reader = OpenCursor(QuickFolder());
    TDataFile& data = reader->DataTable()->DataFile();
    data.FreeBuffers();
    data.SetReadAheadBuffers(16);
    std::int64_t reads = data.Reads();
    const std::int64_t readAhead = reader->TotalSizeReadAheads();
    EXPECT_EQ(Scan(*reader).size(), 40u);
    EXPECT_EQ(data.Reads() - reads, 3);  // 16 + 16 + 8 slots
    EXPECT_EQ(reader->TotalSizeReadAheads() - readAhead, 40);
    data.FreeBuffers();
    reads = data.Reads();
    reader->SetToEnd();
    int rows = 0;
    while (reader->GetPriorRecord() == 0)
        ++rows;
    EXPECT_EQ(rows, 40);
    // Near the end a backward run is held to the blocks after it as well:
    // 1, 2, 4, 8, 16 and the last 9.
    EXPECT_EQ(data.Reads() - reads, 6);
}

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
