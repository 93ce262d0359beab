// Inserts whose writes fail part-way: whichever write fails, the table on
// the disk and in memory is the one before the insert, and the integrity
// check finds nothing.
#include "CursorFixture.h"

#include <cerrno>

namespace cairn::testing {
namespace {

class CursorWriteFaultTest : public CursorTest, public ::testing::WithParamInterface<bool> {
protected:
    // Rows a to d, with a non-unique index on Host beside the primary one;
    // with `FreeSlot` row b is deleted, so the next insert reuses its slot.
    std::unique_ptr<TDataCursor> PrepareTable(bool FreeSlot)
    {
        TTableDefinition definition = LogDefinition();
        definition.SecondaryIndexes.push_back(HostIndex(false));
        CreateTable(definition);
        auto cursor = OpenCursor(QuickFolder());
        for (const char* host : {"a", "b", "c", "d"})
            Append(*cursor, host);
        if (FreeSlot) {
            std::vector<std::uint8_t> row(cursor->RecordSize());
            cursor->SetToBegin();
            cursor->GetNextRecord(row);
            cursor->GetNextRecord(row);
            cursor->DeleteRecord(row);
        }
        return cursor;
    }
};

TEST_P(CursorWriteFaultTest, InsertFailingAtAnyWriteLeavesTheTableAsItWas)
{
    auto cursor = PrepareTable(GetParam());
    const std::vector<std::string> before = Scan(*cursor);
    const TDataHeader header = cursor->DataTable()->DataFile().Header();
    std::size_t failedWrites = 0;
    for (;; ++failedWrites) {
        ASSERT_LT(failedWrites, 20u) << "an insert writes a handful of blocks and headers";
        FFaults.FailWriteAfter(failedWrites, ENOSPC);
        const std::uint16_t code = ErrorCodeOf([&] { Append(*cursor, "new"); });
        FFaults.ClearFaults();
        if (code == 0)
            break;
        SCOPED_TRACE("failing write " + std::to_string(failedWrites + 1));
        EXPECT_EQ(code, CAIRN_WRITEERR);
        EXPECT_EQ(cursor->DataTable()->DataTableLocks()->LockStates(), 0);
        const TDataHeader& now = cursor->DataTable()->DataFile().Header();
        EXPECT_EQ(now.RecordCount, header.RecordCount);
        // A slot added at the end stays, free, once any write reached the
        // file; when the first failed, nothing changed at all.
        EXPECT_EQ(now.NextFreeRecord,
                  GetParam() || failedWrites == 0 ? header.NextFreeRecord : header.NextEndingRecord);
        EXPECT_EQ(now.LastRecordID, header.LastRecordID);
        EXPECT_EQ(Scan(*cursor), before);
        ExpectIndexesConsistent(*cursor);
        ExpectCheckClean();
    }
    EXPECT_GE(failedWrites, 4u) << "slot, two index pages, index header, data header";
    std::vector<std::string> after = before;
    after.push_back("new");
    EXPECT_EQ(Scan(*cursor), after);
    ExpectCheckClean();
}

INSTANTIATE_TEST_SUITE_P(NewAndReusedSlot, CursorWriteFaultTest, ::testing::Bool());

}  // namespace
}  // namespace cairn::testing
