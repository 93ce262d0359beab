// The cursor's naming, opening and positioning: empty tables, stepping both
// ways over the gaps, counts, bookmarks and a table whose index file is gone.
#include "CursorFixture.h"

namespace cairn::testing {
namespace {

TEST_F(CursorTest, TableNamesAreNormalisedAndFixedWhileOpen)
{
    TDataDirectory& directory = QuickFolder();
    TDataCursor cursor(directory);
    // Everything up to the last slash or backslash goes, then a final .dat in either case. In
    // log.dat.bak the .dat is not at the end, so the name stays whole; 61 characters are cut to
    // 60.
    const struct {
        std::string Given;
        std::string Expected;
    } cases[] = {
        {"C:\\data\\harrowmark.DAT", "harrowmark"},
        {"/var/lib/harrowmark/log.dat", "log"},
        {"log.dat.bak", "log.dat.bak"},
        {std::string(61, 'x'), std::string(60, 'x')},
    };
    for (const auto& c : cases) {
        cursor.SetTableName(c.Given);
        EXPECT_EQ(cursor.TableName(), c.Expected) << c.Given;
    }
    CreateLogTable();
    cursor.SetTableName("log");
    cursor.OpenCursor();
    // The refused name must not replace the current one, which the open table still goes by.
    EXPECT_EQ(ErrorCodeOf([&] { cursor.SetTableName("other"); }), CAIRN_TABLEOPEN);
    EXPECT_EQ(cursor.TableName(), "log");
    cursor.CloseCursor();
    EXPECT_FALSE(cursor.IsOpen());
    // Closing the only cursor also takes its table object out of the directory.
    EXPECT_EQ(directory.DataTableCount(), 0u);
}

TEST_F(CursorTest, OpenCopiesFieldDefinitionsWithTheirOrigin)
{
    CreateLogTable();
    TDataDirectory& directory = QuickFolder();
    auto cursor = OpenCursor(directory);
    ASSERT_EQ(cursor->FieldDefinitions().size(), 6u);
    // Element 2 of the list has origin number 3: the list counts from zero, the field numbers from
    // one.
    const TFieldDefinition& host = cursor->FieldDefinitions()[2];
    EXPECT_EQ(host.FieldOrigin, "log.Host");
    EXPECT_EQ(host.OriginFieldNum, 3);
    EXPECT_EQ(host.FieldDatabaseOrigin, directory.DatabaseName());
    EXPECT_EQ(cursor->IndexPos(), 0);
}

TEST_F(CursorTest, OpeningAMissingTableLeavesTheCursorClosed)
{
    TDataCursor cursor(QuickFolder());
    cursor.SetTableName("nothing");
    EXPECT_EQ(ErrorCodeOf([&] { cursor.OpenCursor(); }), CAIRN_OSENOENT);
    // A failed open must not leave the cursor half open, so IsOpen is checked after the error as
    // well.
    EXPECT_FALSE(cursor.IsOpen());
}

TEST_F(CursorTest, EmptyTableHasNothingVisible)
{
    CreateLogTable();
    auto cursor = OpenCursor(QuickFolder());
    EXPECT_TRUE(cursor->AtBOF() && cursor->AtEOF());
    // The 0xAA filling shows that GetNextRecord clears the whole row even when it has none to
    // deliver; a buffer of zeros would pass either way.
    std::vector<std::uint8_t> row(cursor->RecordSize(), 0xAA);
    EXPECT_EQ(cursor->GetNextRecord(row), CAIRN_EOF);
    EXPECT_EQ(std::count(row.begin(), row.end(), 0), row.size());
    EXPECT_EQ(cursor->GetPriorRecord(row), CAIRN_BOF);
    // With no rows at all there is no current record, whereas a cursor that has run past the last
    // of several rows answers CAIRN_EOF.
    EXPECT_EQ(cursor->GetCurrentRecord(row), CAIRN_NOCURRREC);
    EXPECT_EQ(cursor->RecordCount(), 0);
    EXPECT_EQ(cursor->RecordNumber(), 0);
    EXPECT_EQ(cursor->PhysicalRecordNumber(), 0);
}

TEST_F(CursorTest, ThreeRecordsForwardBackAndAtTheEnds)
{
    CreateLogTable();
    TDataDirectory& directory = QuickFolder();
    {
        // The writer lives only in this block, so it is destroyed before the reading cursor opens.
        auto writer = OpenCursor(directory);
        for (const char* host : {"a", "b", "c"})
            Append(*writer, host);
    }
    auto cursor = OpenCursor(directory);
    EXPECT_EQ(cursor->RecordCount(), 3);
    std::vector<std::uint8_t> row(cursor->RecordSize());
    // A newly opened cursor stands before the first row, so the first step forward delivers a
    // without a call to SetToBegin.
    for (const char* host : {"a", "b", "c"}) {
        ASSERT_EQ(cursor->GetNextRecord(row), 0);
        EXPECT_EQ(HostOf(*cursor, row), host);
    }
    EXPECT_EQ(cursor->RecordNumber(), 3);
    EXPECT_EQ(cursor->GetNextRecord(row), CAIRN_EOF);
    // A second step past the end must not move the cursor further, or the single step back below
    // would not reach c.
    EXPECT_EQ(cursor->GetNextRecord(row), CAIRN_EOF);
    EXPECT_EQ(cursor->GetCurrentRecord(row), CAIRN_EOF);
    ASSERT_EQ(cursor->GetPriorRecord(row), 0);
    EXPECT_EQ(HostOf(*cursor, row), "c");
    ASSERT_EQ(cursor->GetPriorRecord(row), 0);
    EXPECT_EQ(HostOf(*cursor, row), "b");
    EXPECT_EQ(cursor->PhysicalRecordNumber(), 2);
    // Reading the current record does not move the cursor: it delivers b again, the row in slot 2.
    ASSERT_EQ(cursor->GetCurrentRecord(row), 0);
    EXPECT_EQ(HostOf(*cursor, row), "b");
    cursor->SetToEnd();
    ASSERT_EQ(cursor->GetPriorRecord(row), 0);
    EXPECT_EQ(HostOf(*cursor, row), "c");
    cursor->SetToBegin();
    // SetToBegin stands before a, not on it: a step back finds nothing, and the next step forward
    // still delivers a.
    EXPECT_EQ(cursor->GetPriorRecord(row), CAIRN_BOF);
    ASSERT_EQ(cursor->GetNextRecord(row), 0);
    EXPECT_EQ(HostOf(*cursor, row), "a");
}

TEST_F(CursorTest, BookmarkReturnsToItsRecord)
{
    CreateLogTable();
    auto cursor = OpenCursor(QuickFolder());
    for (const char* host : {"a", "b", "c"})
        Append(*cursor, host);
    std::vector<std::uint8_t> row(cursor->RecordSize());
    cursor->SetToBegin();
    // Two steps from the beginning put the cursor on b, where the bookmark is taken.
    cursor->GetNextRecord(row);
    cursor->GetNextRecord(row);
    const std::vector<std::uint8_t> mark = cursor->GetBookmark();
    EXPECT_EQ(mark.size(), cursor->BookmarkSize());
    // Moving away first makes sure that b comes from the bookmark and not from a position left
    // unchanged.
    cursor->SetToEnd();
    cursor->SetToBookmark(mark);
    ASSERT_EQ(cursor->GetCurrentRecord(row), 0);
    EXPECT_EQ(HostOf(*cursor, row), "b");
    // Two bytes do not make a bookmark of this cursor, and the call reports that instead of moving
    // somewhere.
    EXPECT_EQ(ErrorCodeOf([&] { cursor->SetToBookmark(std::vector<std::uint8_t>(2)); }), CAIRN_INVALIDKEY);
}

TEST_F(CursorTest, ChangesByAnotherCursorAreSeenAndThePositionKept)
{
    CreateLogTable();
    TDataDirectory& directory = QuickFolder();
    // The reader opens while the table is still empty, so even its first row is one that another
    // session added later.
    auto reader = OpenCursor(directory);
    auto writer = OpenCursor(OpenFolder(QuickSession()));  // another session: a table object of its own
    Append(*writer, "a");
    Append(*writer, "b");
    std::vector<std::uint8_t> row(reader->RecordSize());
    ASSERT_EQ(reader->GetNextRecord(row), 0);
    EXPECT_EQ(HostOf(*reader, row), "a");
    Append(*writer, "c");
    EXPECT_EQ(reader->RecordCount(), 2);  // nothing seen before the next operation
    // The step to b also brings the count from 2 to 3. The reader goes on from a, with b neither
    // skipped nor repeated, and then reaches c.
    ASSERT_EQ(reader->GetNextRecord(row), 0);
    EXPECT_EQ(HostOf(*reader, row), "b");
    EXPECT_EQ(reader->RecordCount(), 3);
    ASSERT_EQ(reader->GetNextRecord(row), 0);
    EXPECT_EQ(HostOf(*reader, row), "c");
}

TEST_F(CursorTest, ATableWhoseIndexFileWasDeletedDeliversEveryRecord)
{
    CreateLogTable();
    {
        // The writer is gone at the end of this block, before the index file is deleted beneath
        // the table.
        auto writer = OpenCursor(QuickFolder());
        for (const char* host : {"a", "b", "c", "d"})
            Append(*writer, host);
    }
    // Only the index file goes. The open must still succeed, with all four rows counted and
    // scanned in the order they were appended.
    std::filesystem::remove(FFolder.File("log.idx"));
    auto cursor = OpenCursor(QuickFolder());
    EXPECT_EQ(cursor->RecordCount(), 4);
    EXPECT_EQ(Scan(*cursor), (std::vector<std::string>{"a", "b", "c", "d"}));
    // Appending has to work on such a table too, and the new row must turn up in the next scan
    // after the old ones.
    Append(*cursor, "e");
    EXPECT_EQ(Scan(*cursor), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

}  // namespace
}  // namespace cairn::testing
