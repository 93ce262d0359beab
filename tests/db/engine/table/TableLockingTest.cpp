// The shared table's locks: record locks, the user table lock, semaphores,
// read and write locks with change detection, between sessions and processes.
#include "TableFixture.h"

#include "db/engine/session/DataTableLocks.h"
#include "db/engine/table/LockHandles.h"

#include <optional>

namespace cairn::testing {
namespace {

// Two sessions have the same log table open, FFirst and FSecond; tests let one take a lock and
// check what the other then gets. For LockRecord, LockTable, ReadLockTable and WriteLockTable the
// returned bool tells whether another session's change was found, not whether the lock was taken:
// a lock that cannot be had raises an error. The semaphore calls differ and return false on
// failure. Change() plays the foreign writer, raising the record count by one each time so that a
// test can read off how many changes a session has seen.
class TableLockingTest : public TableTest {
protected:
    TableLockingTest()
    {
        // Creation holds the table exclusively, so it must be closed again before the two shared
        // opens can succeed.
        CreateLogTable();
        FFirst = &OpenDataTable(QuickFolder(), "log");
        FSecond = &OpenDataTable(QuickFolder(), "log");
    }

    // A change as a writer makes one: under the write lock, a new stamp on
    // every header, flushed.
    static void Change(TDataTable& Table)
    {
        Table.WriteLockTable();
        Table.DataFile().IncRecordCount();
        Table.UpdateHeaderStamps(true, true, false);
        // Flushed before the unlock, so that the next session to get a lock finds the new header
        // on the disk.
        Table.FlushBuffers(false, true, true, false, false);
        Table.WriteUnlockTable();
    }

    // Not owned: the objects belong to their directories, and a pointer is no longer valid once
    // its table's last use is closed.
    TDataTable* FFirst = nullptr;
    TDataTable* FSecond = nullptr;
};

TEST_F(TableLockingTest, RecordLockErrors)
{
    TDataTable& table = *FFirst;
    // Record numbers start at 1; 0 is refused for locking and for unlocking alike.
    EXPECT_EQ(ErrorCodeOf([&] { table.LockRecord(0); }), CAIRN_RECLOCKFAILED);
    EXPECT_FALSE(table.LockRecord(5));
    EXPECT_TRUE(table.RecordIsLocked(5));
    // Record locks do not nest: a second lock by the same session is an error, not a count of two.
    EXPECT_EQ(ErrorCodeOf([&] { table.LockRecord(5); }), CAIRN_RECLOCKFAILED);
    EXPECT_EQ(ErrorCodeOf([&] { table.UnlockRecord(6); }), CAIRN_UNLOCKFAILED);
    EXPECT_EQ(ErrorCodeOf([&] { table.UnlockRecord(0); }), CAIRN_UNLOCKFAILED);
    // One record lock of its own is enough to keep a session from taking the user table lock.
    EXPECT_EQ(ErrorCodeOf([&] { table.LockTable(); }), CAIRN_LOCKED);
    // The other session waits out its retries on the same record, each on
    // the engine's clock.
    const std::uint64_t slept = FClock.Sleeps();
    EXPECT_EQ(ErrorCodeOf([&] { FSecond->LockRecord(5); }), CAIRN_RECLOCKFAILED);
    // QuickSession allows two retries, and each one sleeps once before the attempt is given up.
    EXPECT_EQ(FClock.Sleeps() - slept, 2u);
    EXPECT_EQ(ErrorCodeOf([&] { FSecond->CheckForRecordLock(5); }), CAIRN_RECLOCKFAILED);
    EXPECT_FALSE(FSecond->LockRecord(6));
    table.UnlockRecord(5);
    EXPECT_FALSE(table.RecordIsLocked(5));
    EXPECT_NO_THROW(FSecond->CheckForRecordLock(5));
    // The check just above cannot have taken the lock, or this call would fail as a second lock on
    // the same record.
    EXPECT_FALSE(FSecond->LockRecord(5));
    FSecond->UnlockAll(false);
    // Record 6 was held by the other session until UnlockAll, which released 5 and 6 together.
    EXPECT_FALSE(table.LockRecord(6));
}

TEST_F(TableLockingTest, UserTableLockCoversEveryRecord)
{
    EXPECT_FALSE(FFirst->LockTable());
    EXPECT_TRUE(FFirst->TableIsLocked());
    EXPECT_FALSE(FFirst->LockRecord(3));  // counts as locked already
    EXPECT_TRUE(FFirst->RecordIsLocked(3));
    EXPECT_EQ(ErrorCodeOf([&] { FFirst->LockTable(); }), CAIRN_LOCKED);
    // No lock on record 3 itself is needed for this refusal; the table lock stands for all the
    // records.
    EXPECT_EQ(ErrorCodeOf([&] { FSecond->LockRecord(3); }), CAIRN_RECLOCKFAILED);
    EXPECT_EQ(ErrorCodeOf([&] { FSecond->LockTable(); }), CAIRN_LOCKED);
    FFirst->UnlockTable();
    EXPECT_EQ(ErrorCodeOf([&] { FFirst->UnlockTable(); }), CAIRN_UNLOCKFAILED);
    // The refused attempts left nothing behind, so the record can be had as soon as the table lock
    // is gone.
    EXPECT_FALSE(FSecond->LockRecord(3));
}

// The handle an operation holds its read lock by releases that lock, and no
// other: not one it found held, nor one taken after a write lock took its place.
TEST_F(TableLockingTest, AReadLockHandleReleasesOnlyTheLockItTook)
{
    TDataTableLocks& locks = *FFirst->DataTableLocks();
    {
        TTableReadLock first(*FFirst);
        EXPECT_TRUE(first.Owns());
        TTableReadLock nested(*FFirst);
        EXPECT_FALSE(nested.Owns());
        // The handle found the lock already held and owns nothing, so its release does nothing and
        // the outer lock stays.
        nested.Release();
        EXPECT_TRUE(locks.Has(lsReadLocked));
        // The write lock takes the place of the read lock, and unlocking it does not bring the
        // read lock back. The first handle therefore owns nothing any more, although it was never
        // released.
        FFirst->WriteLockTable();
        FFirst->WriteUnlockTable();
        EXPECT_FALSE(first.Owns());
        TTableReadLock later(*FFirst);
        TTableReadLock moved(std::move(later));
        EXPECT_FALSE(later.Owns());
        // A read lock is held again, but by a later handle. If this release went by the lock state
        // alone, it would take that lock away.
        first.Release();
        EXPECT_TRUE(moved.Owns());
        // Seen from outside: the other session's writer is still kept out, so the read lock really
        // survived the release.
        EXPECT_EQ(ErrorCodeOf([&] { FSecond->WriteLockTable(); }), CAIRN_WRITELOCK);
    }
    // The moved-to handle gave up the lock at the end of the block.
    EXPECT_FALSE(locks.Has(lsReadLocked));
    EXPECT_NO_THROW(FSecond->WriteLockTable());
    FSecond->WriteUnlockTable();
}

TEST_F(TableLockingTest, WriteAndRecordLockHandlesReleaseOnlyWhatTheyTook)
{
    TDataTableLocks& locks = *FFirst->DataTableLocks();
    {
        TTableWriteLock outer(*FFirst);
        EXPECT_TRUE(outer.Owns());
        TTableWriteLock nested(*FFirst);
        EXPECT_FALSE(nested.Owns());
        nested.Release();
        EXPECT_TRUE(locks.Has(lsWriteLocked));
        // The move hands over the duty to unlock. If both handles kept it, the first to be
        // destroyed would end a lock the other still counts on.
        TTableWriteLock moved(std::move(outer));
        EXPECT_FALSE(outer.Owns());
        EXPECT_TRUE(moved.Owns());
        TRecordLock record(*FFirst, 4);
        TRecordLock movedRecord = std::move(record);
        // An emptied handle has number 0, which is no valid record, so it has nothing to unlock
        // when it is destroyed.
        EXPECT_EQ(record.Number(), 0);
        EXPECT_EQ(movedRecord.Number(), 4);
        EXPECT_TRUE(FFirst->RecordIsLocked(4));
    }
    EXPECT_FALSE(locks.Has(lsWriteLocked));
    EXPECT_FALSE(FFirst->RecordIsLocked(4));
    EXPECT_NO_THROW(FSecond->LockRecord(4));
    FSecond->UnlockRecord(4);
    // The handles' state could be cleared while the lock stayed, so the other session tries the
    // lock for real.
    EXPECT_NO_THROW(FSecond->WriteLockTable());
    FSecond->WriteUnlockTable();
}

// A record lock's read lock goes with the attempt: the other session's
// writer is not kept out by it.
TEST_F(TableLockingTest, ARecordLockLeavesNoReadLockBehind)
{
    EXPECT_FALSE(FFirst->LockRecord(2));
    EXPECT_FALSE(FFirst->DataTableLocks()->Has(lsReadLocked));
    // Record 2 is still locked at this point: a record lock alone does not hold back a writer's
    // table lock.
    EXPECT_NO_THROW(FSecond->WriteLockTable());
    FSecond->WriteUnlockTable();
    FFirst->UnlockRecord(2);
}

TEST_F(TableLockingTest, Semaphores)
{
    EXPECT_FALSE(FFirst->LockSemaphore(0));
    // Valid numbers run from 1 to 1024; those just outside give false, as does a semaphore
    // somebody else holds.
    EXPECT_FALSE(FFirst->LockSemaphore(1025));
    EXPECT_TRUE(FFirst->LockSemaphore(1024));
    EXPECT_FALSE(FSecond->LockSemaphore(1024));
    EXPECT_TRUE(FSecond->LockSemaphore(1));
    // Held by the other session, so this one cannot release it.
    EXPECT_FALSE(FFirst->UnlockSemaphore(1));
    EXPECT_TRUE(FFirst->UnlockSemaphore(1024));
    EXPECT_TRUE(FSecond->LockSemaphore(1024));
}

TEST_F(TableLockingTest, ChangesOfOthersAreSeenOnTheNextLockOnly)
{
    EXPECT_FALSE(FFirst->ReadLockTable());
    FFirst->ReadUnlockTable();
    Change(*FSecond);
    // Without a lock the session goes on showing the count it read before; only the next lock
    // looks at the disk.
    EXPECT_EQ(FFirst->DataFile().RecordCount(), 0);
    EXPECT_TRUE(FFirst->ReadLockTable());
    EXPECT_EQ(FFirst->DataFile().RecordCount(), 1);
    EXPECT_FALSE(FFirst->ReadLockTable());  // held already
    // One unlock ends the lock although it was asked for twice; read locks are not counted.
    FFirst->ReadUnlockTable();
    EXPECT_FALSE(FFirst->ReadLockTable());
    FFirst->ReadUnlockTable();
    // A write lock sees a change as well, also right after our own read lock.
    Change(*FSecond);
    EXPECT_TRUE(FFirst->WriteLockTable());
    // The lock is held already, so there is nothing new to find and the same change is not
    // reported twice.
    EXPECT_FALSE(FFirst->WriteLockTable());
    FFirst->WriteUnlockTable();
    // Taking a record lock takes the read lock and reports the change.
    Change(*FSecond);
    EXPECT_TRUE(FFirst->LockRecord(2));
    // One for each of the three calls to Change, the last of them picked up by the record lock.
    EXPECT_EQ(FFirst->DataFile().RecordCount(), 3);
}

TEST_F(TableLockingTest, WriterWaitsForReadersThenRaisesWriteLock)
{
    ShortLockWaits();
    ASSERT_FALSE(FFirst->ReadLockTable());
    EXPECT_EQ(ErrorCodeOf([&] { FSecond->WriteLockTable(); }), CAIRN_WRITELOCK);
    // A writer that gave up must leave no partial lock state, or it would go on hindering the
    // readers it waited for.
    EXPECT_EQ(FSecond->DataTableLocks()->LockStates(), 0);
    FFirst->ReadUnlockTable();
    EXPECT_NO_THROW(FSecond->WriteLockTable());
    EXPECT_EQ(ErrorCodeOf([&] { FFirst->ReadLockTable(); }), CAIRN_READLOCK);
}

TEST_F(TableLockingTest, ClosingReleasesEveryLock)
{
    // Fetched beforehand, because the table object may not be used after the close.
    TDataDirectory& directory = FFirst->DataDirectory();
    FFirst->LockRecord(9);
    FFirst->LockSemaphore(7);
    FFirst->WriteLockTable();
    // Closed with a record lock, a semaphore and the write lock still held; the three calls below
    // try each of them from the other session.
    CloseDataTable(directory, *FFirst, false);
    EXPECT_FALSE(FSecond->LockRecord(9));
    EXPECT_TRUE(FSecond->LockSemaphore(7));
    EXPECT_NO_THROW(FSecond->WriteLockTable());
}

TEST_F(TableLockingTest, TransactionsHoldBackWritesAndUnlocks)
{
    // Kept in an optional so that the test can end the transaction at a chosen point by destroying
    // its handle.
    std::optional<TTableTransaction> transaction(std::in_place, *FFirst);
    FFirst->WriteLockTable();
    FFirst->LockRecord(2);
    FFirst->UnlockRecord(2);
    FFirst->DataFile().IncRecordCount();
    FFirst->UpdateHeaderStamps(true, false, false);
    FFirst->FlushBuffers(false, true, false, false, false);
    FFirst->WriteUnlockTable();
    // Nothing reached the disk, and the record stays locked to others.
    EXPECT_FALSE(FSecond->ReadLockTable());
    EXPECT_EQ(FSecond->DataFile().RecordCount(), 0);
    FSecond->ReadUnlockTable();
    EXPECT_EQ(ErrorCodeOf([&] { FSecond->LockRecord(2); }), CAIRN_RECLOCKFAILED);
    transaction.reset();  // a transaction whose handle goes uncommitted is rolled back
    // The rollback also takes back the count in this session's memory, not just what would have
    // gone to the disk.
    EXPECT_EQ(FFirst->DataFile().RecordCount(), 0);
    EXPECT_FALSE(FSecond->LockRecord(2));
    FSecond->UnlockRecord(2);
    FSecond->ReadUnlockTable();  // taken by the record lock

    transaction.emplace(*FFirst);
    FFirst->WriteLockTable();
    FFirst->LockRecord(3);
    FFirst->DataFile().IncRecordCount();
    FFirst->UpdateHeaderStamps(true, false, false);
    FFirst->UnlockRecord(3);
    // Committed while the write lock is still held, so other sessions cannot read the table
    // halfway through. The held-back unlock of record 3 takes effect too, as the last check shows.
    transaction->Commit(false, true);
    FFirst->WriteUnlockTable();
    EXPECT_TRUE(FSecond->ReadLockTable());
    EXPECT_EQ(FSecond->DataFile().RecordCount(), 1);
    EXPECT_FALSE(FSecond->LockRecord(3));
}

TEST_F(TableLockingTest, AWriterInAnotherProcessKeepsUsWaitingAndItsChangeIsSeen)
{
    ShortLockWaits();
    // One pipe for each direction. A byte marks each finished step, so the order of events does
    // not depend on timing.
    int toChild[2];
    int toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    char byte = 0;
    const pid_t child = ::fork();
    if (child == 0) {
        TDataEngine engine;
        engine.Initialize();
        TDataSession& session = engine.StartDataSession<TDataSession>(engine);
        TDataTable& table = OpenDataTable(session.OpenDataDirectory("db", FFolder.Path(), false), "log");
        table.WriteLockTable();
        table.LockRecord(4);
        table.DataFile().IncRecordCount();
        table.UpdateHeaderStamps(true, false, false);
        // The change is on the disk before the parent is told to go on; what keeps it unseen until
        // the unlock is the write lock.
        table.FlushBuffers(false, true, false, false, false);
        (void)!::write(toParent[1], "x", 1);
        (void)!::read(toChild[0], &byte, 1);
        // Only the table lock goes here. Record 4 stays locked until the process ends.
        table.WriteUnlockTable();
        (void)!::write(toParent[1], "x", 1);
        (void)!::read(toChild[0], &byte, 1);
        ::_exit(0);
    }
    ASSERT_EQ(::read(toParent[0], &byte, 1), 1);
    EXPECT_EQ(ErrorCodeOf([&] { FFirst->WriteLockTable(); }), CAIRN_WRITELOCK);
    EXPECT_EQ(ErrorCodeOf([&] { FFirst->ReadLockTable(); }), CAIRN_READLOCK);
    // A record lock needs the read lock first, so the error is that of the read lock, not
    // CAIRN_RECLOCKFAILED as for a record held by another.
    EXPECT_EQ(ErrorCodeOf([&] { FFirst->LockRecord(4); }), CAIRN_READLOCK);  // no way past the writer
    EXPECT_EQ(FFirst->DataFile().RecordCount(), 0);
    ASSERT_EQ(::write(toChild[1], "x", 1), 1);
    ASSERT_EQ(::read(toParent[0], &byte, 1), 1);
    EXPECT_TRUE(FFirst->ReadLockTable());
    EXPECT_EQ(FFirst->DataFile().RecordCount(), 1);
    // The table can be read now, so the attempt gets as far as the record and fails on that.
    EXPECT_EQ(ErrorCodeOf([&] { FFirst->LockRecord(4); }), CAIRN_RECLOCKFAILED);  // still held there
    ASSERT_EQ(::write(toChild[1], "x", 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The child left through _exit without unlocking, so its record lock ended with the process;
    // that is why the parent waits for it first.
    EXPECT_FALSE(FFirst->LockRecord(4));  // released with the process
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        ::close(fd);
}

}  // namespace
}  // namespace cairn::testing
