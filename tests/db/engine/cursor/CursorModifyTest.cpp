// Changing and deleting records: changes by others refused with 8708, keys
// moved in every index, freed slots reused last-in first-out.
#include "CursorFixture.h"

namespace cairn::testing {
namespace {

class CursorModifyTest : public CursorTest {
protected:
    // Writes into the row buffer only: the table and its indexes keep the old host until the row
    // is passed to ModifyRecord.
    static void SetHost(TDataCursor& Cursor, std::vector<std::uint8_t>& Row, const std::string& Host)
    {
        Cursor.RecordFormat().PutField(HostField, Row, {reinterpret_cast<const std::uint8_t*>(Host.data()), Host.size()});
    }

    // With Unique true, a second row of the same host is refused as a key violation; with false,
    // the secondary index still has to be kept in step, but hosts may repeat.
    void CreateTableWithHostIndex(bool Unique)
    {
        TTableDefinition definition = LogDefinition();
        definition.SecondaryIndexes.push_back(HostIndex(Unique));
        CreateTable(definition);
    }
};

TEST_F(CursorModifyTest, ChangeMovesKeysInEveryIndex)
{
    CreateTableWithHostIndex(true);
    auto cursor = OpenCursor(QuickFolder());
    for (const char* host : {"a", "b", "c"})
        Append(*cursor, host);
    std::vector<std::uint8_t> row = Find(*cursor, "b");
    SetHost(*cursor, row, "z");
    cursor->ModifyRecord(row);
    // The changed row keeps its place between a and c, since the scan does not run in host order.
    EXPECT_EQ(Scan(*cursor), (std::vector<std::string>{"a", "z", "c"}));
    EXPECT_EQ(cursor->TotalRecordCount(), 3);
    // The unique secondary index holds the new key and no longer the old one.
    Append(*cursor, "b");
    // Renaming a to z meets the z that was b until now. The refusal must leave row a as it was in
    // the table, though the buffer already says z.
    row = Find(*cursor, "a");
    SetHost(*cursor, row, "z");
    EXPECT_EQ(ErrorCodeOf([&] { cursor->ModifyRecord(row); }), CAIRN_KEYVIOL);
    EXPECT_EQ(Scan(*cursor), (std::vector<std::string>{"a", "z", "c", "b"}));
    // Another session sees the same table.
    auto other = OpenCursor(QuickFolder());
    EXPECT_EQ(Scan(*other), (std::vector<std::string>{"a", "z", "c", "b"}));
    ExpectIndexesConsistent(*other);
}

TEST_F(CursorModifyTest, RecordChangedByAnotherCursorIsRefused)
{
    CreateLogTable();
    auto mine = OpenCursor(QuickFolder());
    for (const char* host : {"a", "b"})
        Append(*mine, host);
    auto theirs = OpenCursor(QuickFolder());
    // Both rows are read before either is changed, so the change from b to c makes mine's copy
    // stale.
    std::vector<std::uint8_t> row = Find(*mine, "b");
    std::vector<std::uint8_t> their = Find(*theirs, "b");
    SetHost(*theirs, their, "c");
    theirs->ModifyRecord(their);
    EXPECT_EQ(ErrorCodeOf([&] { mine->GetCurrentRecord(row, true); }), CAIRN_KEYORRECDELETED);
    SetHost(*mine, row, "d");
    EXPECT_EQ(ErrorCodeOf([&] { mine->ModifyRecord(row); }), CAIRN_KEYORRECDELETED);
    EXPECT_EQ(ErrorCodeOf([&] { mine->DeleteRecord(row); }), CAIRN_KEYORRECDELETED);
    // Host b was appended second and lies in slot 2. None of the three refused calls may leave its
    // record lock behind.
    EXPECT_FALSE(mine->DataTable()->RecordIsLocked(2));
    // Read again, the change goes through; a deleted record is refused too.
    row = Find(*mine, "c");
    // The second argument asks for the record lock, which ModifyRecord gives back once the change
    // is written.
    ASSERT_EQ(mine->GetCurrentRecord(row, true), 0);
    EXPECT_TRUE(mine->DataTable()->RecordIsLocked(2));
    SetHost(*mine, row, "d");
    mine->ModifyRecord(row);
    EXPECT_FALSE(mine->DataTable()->RecordIsLocked(2));
    // Here mine's row holds exactly what it last wrote, d, and is still refused because the record
    // is gone.
    their = Find(*theirs, "d");
    theirs->DeleteRecord(their);
    EXPECT_EQ(ErrorCodeOf([&] { mine->DeleteRecord(row); }), CAIRN_KEYORRECDELETED);
    EXPECT_EQ(Scan(*mine), (std::vector<std::string>{"a"}));
}

TEST_F(CursorModifyTest, DeletedSlotsAreReusedLastInFirstOut)
{
    CreateTableWithHostIndex(false);
    auto cursor = OpenCursor(QuickFolder());
    for (int i = 1; i <= 8; ++i)
        Append(*cursor, "h" + std::to_string(i));
    // h4 is freed first and h7 second, so slot 7 heads the free slots: x takes 7, y takes 4, and
    // with none left the next number is 9, one past the eight slots ever used.
    for (const char* host : {"h4", "h7"}) {
        std::vector<std::uint8_t> row = Find(*cursor, host);
        cursor->DeleteRecord(row);
    }
    EXPECT_EQ(cursor->TotalRecordCount(), 6);
    EXPECT_EQ(cursor->DataTable()->DataFile().GetNextFreeRecordNumber(), 7);
    std::vector<std::uint8_t> row = NewRow(*cursor, "x");
    cursor->AppendRecord(row);
    EXPECT_EQ(cursor->PhysicalRecordNumber(), 7);
    row = NewRow(*cursor, "y");
    cursor->AppendRecord(row);
    EXPECT_EQ(cursor->PhysicalRecordNumber(), 4);
    EXPECT_EQ(cursor->DataTable()->DataFile().GetNextFreeRecordNumber(), 9);
    // x and y come last although they lie in slots 7 and 4: the scan does not follow slot order.
    EXPECT_EQ(Scan(*cursor), (std::vector<std::string>{"h1", "h2", "h3", "h5", "h6", "h8", "x", "y"}));
    ExpectIndexesConsistent(*cursor);
}

TEST_F(CursorModifyTest, DeletingTheLastRowsEmptiesTheTable)
{
    CreateLogTable();
    auto cursor = OpenCursor(QuickFolder());
    Append(*cursor, "a");
    std::vector<std::uint8_t> row = Find(*cursor, "a");
    cursor->DeleteRecord(row);
    EXPECT_EQ(cursor->RecordCount(), 0);
    EXPECT_EQ(cursor->GetNextRecord(row), CAIRN_EOF);
    // After its own delete the cursor stands on no record, which gives a different error from a
    // row deleted by another cursor.
    EXPECT_EQ(ErrorCodeOf([&] { cursor->DeleteRecord(row); }), CAIRN_NOCURRREC);
}

}  // namespace
}  // namespace cairn::testing
