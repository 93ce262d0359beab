// The order in which a table's files are flushed, so that the data header's
// update stamp moves last (after the record slots, pages and other headers)
// and whenever anything else moved.

#include "FileTestSupport.h"

#include "db/engine/core/ErrorCodes.h"
#include "db/engine/file/TableFlush.h"

#include <cerrno>

namespace cairn::testing {
namespace {

class TableFlushTest : public FileLayerTest {
protected:
    // Creating a file writes its header, which leaves a line per file in the log and each stamp at
    // 1. The log is cleared so that a test sees only its own flush.
    TableFlushTest()
    {
        const std::pair<TTestBlockFile*, const char*> files[] = {
            {&FData, "data"}, {&FIndex, "index"}, {&FBlob, "blob"}};
        for (const auto& [file, name] : files) {
            file->FLog = &FLog;
            file->FLogName = name;
            file->CreateWithBlocks(FFolder.File(name), 2);
        }
        FLog.clear();
    }

    void Change(TTestBlockFile& File, std::int32_t Number)
    {
        // The reference is dropped on return and the changed block stays in the file's buffers for
        // the flush to find. A failed ASSERT_TRUE leaves only this helper, not the calling test.
        TBufferRef ref;
        ASSERT_TRUE(File.GetBuffer(nullptr, 0, 0, false, Number, ref));
        ref->Data()[0] = 0x5A;
        ref->SetDirty();
    }

    TTestTable FTable;
    std::vector<std::string> FLog;
    TTestBlockFile FData{FEngine, &FTable};
    TTestBlockFile FIndex{FEngine, &FTable};
    TTestBlockFile FBlob{FEngine, &FTable};
    TTableFiles FFiles{&FData, &FIndex, &FBlob};
};

TEST_F(TableFlushTest, AChangedIndexAloneStillMovesTheDataHeaderLast)
{
    // A changed page leaves the index header as it was: only the data
    // header, which other processes watch, is rewritten.
    Change(FIndex, 1);
    FIndex.FDefinitionsDirty = true;
    const std::int32_t stamp = FData.LastUpdateStamp();
    FlushTableFiles(FTable, FFiles, {});
    EXPECT_EQ(FLog, (std::vector<std::string>{"index block", "index definitions", "data header"}));
    // One step exactly: writing the header moves the stamp by itself, so a separate
    // UpdateHeaderStamp before it would make this two.
    EXPECT_EQ(FData.LastUpdateStamp(), stamp + 1);
    EXPECT_EQ(FIndex.QueuedWrites(), 0);
}

TEST_F(TableFlushTest, BlocksAndOtherHeadersReachTheDiskBeforeTheDataHeader)
{
    // The changes are made as blob, index, data, but the log expects data, blob, index: the order
    // comes from the flush, not from the order of the changes.
    Change(FBlob, 2);
    Change(FIndex, 1);
    Change(FData, 1);
    FData.FDefinitionsDirty = true;
    FBlob.FHeaderDirty = FIndex.FHeaderDirty = true;
    FlushTableFiles(FTable, FFiles, {});
    EXPECT_EQ(FLog, (std::vector<std::string>{"data block", "blob block", "blob header", "index block",
                                              "index header", "data definitions", "data header"}));
    FLog.clear();
    FlushTableFiles(FTable, FFiles, {});
    EXPECT_TRUE(FLog.empty()) << "nothing changed since";
}

TEST_F(TableFlushTest, InsideATransactionOnlyTheForcedStampsMove)
{
    FTable.FInTransaction = true;
    Change(FData, 1);
    TTableFlushOptions options;
    options.ForceDataHeader = true;
    const std::int32_t dataStamp = FData.LastUpdateStamp();
    const std::int32_t indexStamp = FIndex.LastUpdateStamp();
    // Creating the files already wrote through the fault injector, so its counters start again
    // here.
    FFaults.ClearTransfers();
    FlushTableFiles(FTable, FFiles, options);
    EXPECT_EQ(FFaults.Writes(), 0u);
    // The stamp moves in memory only. The header stays dirty, which leaves the writing to a later
    // flush.
    EXPECT_EQ(FData.LastUpdateStamp(), dataStamp + 1);
    EXPECT_TRUE(FData.FHeaderDirty);
    EXPECT_EQ(FIndex.LastUpdateStamp(), indexStamp);
}

TEST_F(TableFlushTest, AReadOnlyTableWritesNothing)
{
    Change(FData, 1);
    FTable.FReadOnly = true;
    FFaults.ClearTransfers();
    // Even with all five options set, a read-only table takes precedence.
    FlushTableFiles(FTable, FFiles, {true, true, true, true, true});
    EXPECT_EQ(FFaults.Writes(), 0u);
}

TEST_F(TableFlushTest, TheSystemFlushIsAskedOnlyWhenForced)
{
    FFaults.FailFlushes(EIO);  // a flush asked for shows as an error
    Change(FData, 1);
    EXPECT_EQ(ErrorCodeOf([&] { FlushTableFiles(FTable, FFiles, {}); }), 0);
    // The flush above wrote the earlier change, so each call gets a new one to write.
    Change(FData, 1);
    TTableFlushOptions options;
    options.ForceOSFlush = true;
    EXPECT_EQ(ErrorCodeOf([&] { FlushTableFiles(FTable, FFiles, options); }), CAIRN_OSUNKNOWN);
    Change(FData, 2);
    // The table's own setting asks for the system flush just as the option does.
    FTable.FForceBufferFlush = true;
    EXPECT_EQ(ErrorCodeOf([&] { FlushTableFiles(FTable, FFiles, {}); }), CAIRN_OSUNKNOWN);
}

}  // namespace
}  // namespace cairn::testing
