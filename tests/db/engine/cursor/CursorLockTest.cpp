// The user table lock and record-lock queries through cursors of
// two sessions (each with a table object and file opens of its own, as two
// processes have).
#include "CursorFixture.h"

namespace cairn::testing {
namespace {

class CursorLockTest : public CursorTest {};

TEST_F(CursorLockTest, TableLockKeepsOtherWritersOutUntilReleased)
{
    CreateLogTable();
    auto mine = OpenCursor(QuickFolder());
    auto theirs = OpenCursor(QuickFolder());
    Append(*mine, "a");
    theirs->LockTable();
    EXPECT_TRUE(theirs->TableIsLocked());
    EXPECT_FALSE(mine->TableIsLocked());
    // The insert cannot lock its slot; it gives back the write lock it took.
    EXPECT_EQ(ErrorCodeOf([&] { Append(*mine, "b"); }), CAIRN_RECLOCKFAILED);
    EXPECT_EQ(mine->DataTable()->DataTableLocks()->LockStates(), 0);
    std::vector<std::uint8_t> row = Find(*mine, "a");
    EXPECT_EQ(ErrorCodeOf([&] { mine->GetCurrentRecord(row, true); }), CAIRN_RECLOCKFAILED);
    // The holder still writes, and sees the record it could not lock before.
    Append(*theirs, "c");
    theirs->UnlockTable();
    EXPECT_FALSE(theirs->TableIsLocked());
    row = Find(*mine, "a");
    ASSERT_EQ(mine->GetCurrentRecord(row, true), 0);
    EXPECT_TRUE(mine->RecordIsLocked());
    EXPECT_EQ(ErrorCodeOf([&] { theirs->LockTable(); }), CAIRN_LOCKED);
    mine->CancelRecord();
    EXPECT_FALSE(mine->RecordIsLocked());
    Append(*mine, "b");
    EXPECT_EQ(Scan(*theirs), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(ErrorCodeOf([&] { mine->CheckExclusive(); }), CAIRN_NEEDEXCLACCESS);
}

// An insert ends an edit begun on another record: the edit's lock goes with
// it, or the record would stay locked to others until the table closes.
TEST_F(CursorLockTest, AnInsertEndsTheEditsRecordLock)
{
    CreateLogTable();
    auto mine = OpenCursor(QuickFolder());
    auto theirs = OpenCursor(QuickFolder());
    Append(*mine, "a");
    std::vector<std::uint8_t> row = Find(*mine, "a");
    ASSERT_EQ(mine->GetCurrentRecord(row, true), 0);
    Append(*mine, "b");
    EXPECT_NO_THROW(theirs->LockTable());
    theirs->UnlockTable();
}

}  // namespace
}  // namespace cairn::testing
