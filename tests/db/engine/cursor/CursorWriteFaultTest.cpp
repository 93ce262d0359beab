// Inserts whose reads, writes or flushes fail part-way, at every one the
// insert makes, with an I/O error and with a full disk: the engine's error
// is raised, and the table on the disk and in memory is the one before the
// insert, which the integrity check finds sound. A disk that stays full
// may keep the undoing from reaching the files too: the repair then brings
// the table back with every earlier row.
#include "CursorFixture.h"

#include <cerrno>
#include <set>

namespace cairn::testing {
namespace {

using harrowmark::platform::TFaultInjectingFileSystem;

enum class TFaultKind { Read,
                        Write,
                        Flush };

struct TPostFault {
    TFaultKind Kind;
    int Error;
    bool FreeSlot;  // the insert reuses a deleted row's slot
    bool Lasting;   // every later call of the kind fails too, until cleared
};

std::string Name(const TPostFault& Fault)
{
    static const char* const kinds[] = {"Read", "Write", "Flush"};
    return std::string(kinds[static_cast<int>(Fault.Kind)]) + (Fault.Error == EIO ? "EIO" : "ENOSPC") + (Fault.FreeSlot ? "ReusedSlot" : "NewSlot") + (Fault.Lasting ? "Lasting" : "");
}

class CursorWriteFaultTest : public CursorTest {
protected:
    // Rows a to d, with a non-unique index on Host beside the primary one;
    // with `FreeSlot` row b is deleted, so the next insert reuses its slot.
    std::unique_ptr<TDataCursor> PrepareTable(bool FreeSlot, bool ForceBufferFlush)
    {
        TTableDefinition definition = LogDefinition();
        definition.SecondaryIndexes.push_back(HostIndex(false));
        CreateTable(definition);
        TDataSession& session = QuickSession();
        session.FForceBufferFlush = ForceBufferFlush;
        auto cursor = OpenCursor(OpenFolder(session));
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

    void Arm(const TPostFault& Fault, std::size_t Passing)
    {
        switch (Fault.Kind) {
        case TFaultKind::Read: FFaults.FailReadAfter(Passing, Fault.Error, Fault.Lasting); break;
        case TFaultKind::Write: FFaults.FailWriteAfter(Passing, Fault.Error, Fault.Lasting); break;
        case TFaultKind::Flush: FFaults.FailFlushAfter(Passing, Fault.Error, Fault.Lasting); break;
        }
    }

    static std::uint16_t Expected(TFaultKind Kind)
    {
        return Kind == TFaultKind::Read ? CAIRN_READERR : Kind == TFaultKind::Write ? CAIRN_WRITEERR
                                                                                    : CAIRN_OSUNKNOWN;
    }

    // Every file of the log table, byte for byte.
    std::vector<std::vector<std::uint8_t>> Files() const
    {
        return {ReadWholeFile(FFolder.File("log.dat")), ReadWholeFile(FFolder.File("log.idx"))};
    }
};

class CursorSlotWriteFaultTest : public CursorWriteFaultTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CursorSlotWriteFaultTest, InsertFailingAtAnyWriteLeavesTheTableAsItWas)
{
    const bool freeSlot = GetParam();
    auto cursor = PrepareTable(freeSlot, false);
    const std::vector<std::string> before = Scan(*cursor);
    const TDataHeader header = cursor->DataTable()->DataFile().Header();
    const std::vector<std::vector<std::uint8_t>> files = Files();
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
        // The journal puts back every byte the failed insert had written.
        EXPECT_EQ(now.NextFreeRecord, header.NextFreeRecord);
        EXPECT_EQ(now.NextEndingRecord, header.NextEndingRecord);
        EXPECT_TRUE(Files() == files);
        EXPECT_EQ(now.LastRecordID, header.LastRecordID);
        EXPECT_EQ(Scan(*cursor), before);
        ExpectIndexesConsistent(*cursor);
        ExpectCheckClean();
    }
    EXPECT_GE(failedWrites, 3u) << "slot, index page, data header";
    std::vector<std::string> after = before;
    after.push_back("new");
    EXPECT_EQ(Scan(*cursor), after);
    ExpectCheckClean();
}

INSTANTIATE_TEST_SUITE_P(NewAndReusedSlot, CursorSlotWriteFaultTest, ::testing::Bool());

class CursorCallFaultTest : public CursorWriteFaultTest, public ::testing::WithParamInterface<TPostFault> {};

// With the session's operating-system flush and a cold cache, so that the
// insert reads and flushes as well as writes. A fault that lasts keeps the
// undoing from the files too; whatever it left, the repair mends, and may
// keep the failed row (once): a row is either there or not, whole.
TEST_P(CursorCallFaultTest, InsertFailingAtAnyCallLeavesTheTableAsItWasOrRepairable)
{
    const TPostFault fault = GetParam();
    auto cursor = PrepareTable(fault.FreeSlot, true);
    std::multiset<std::string> expected;
    for (const std::string& host : Scan(*cursor))
        expected.insert(host);
    std::size_t passing = 0;
    for (;; ++passing) {
        ASSERT_LT(passing, 30u) << "an insert makes a handful of calls of each kind";
        const std::string host = "new" + std::to_string(passing);
        const auto files = Files();
        cursor->DataTable()->FreeBuffers(false, false, false);
        Arm(fault, passing);
        const std::uint16_t code = ErrorCodeOf([&] { Append(*cursor, host); });
        FFaults.ClearFaults();
        if (code == 0) {
            expected.insert(host);
            break;
        }
        SCOPED_TRACE("failing call " + std::to_string(passing + 1));
        EXPECT_EQ(code, Expected(fault.Kind));
        EXPECT_EQ(cursor->DataTable()->DataTableLocks()->LockStates(), 0);
        if (fault.Kind == TFaultKind::Read) {
            EXPECT_EQ(Files(), files) << "nothing is written before every read is done";
        }
        if (fault.Lasting && !CheckFindings(FFolder.File("log")).empty()) {
            cursor.reset();
            EXPECT_EQ(CheckFindings("--repair " + FFolder.File("log")), "");
            cursor = OpenCursor(QuickFolder());
        }
        const std::vector<std::string> rows = Scan(*cursor);
        std::multiset<std::string> found(rows.begin(), rows.end());
        if (fault.Lasting && found.count(host) == 1)
            expected.insert(host);
        EXPECT_EQ(found, expected);
        // Without a lasting fault the same cursor goes on with what it
        // reread; otherwise it rereads at its next lock.
        if (!fault.Lasting)
            ExpectIndexesConsistent(*cursor);
        ExpectCheckClean();
        if (HasFailure())
            return;
    }
    EXPECT_GE(passing, fault.Kind == TFaultKind::Flush ? 2u : 3u);
    const std::vector<std::string> rows = Scan(*cursor);
    EXPECT_EQ(std::multiset<std::string>(rows.begin(), rows.end()), expected);
    ExpectCheckClean();
}

std::vector<TPostFault> PostFaults()
{
    std::vector<TPostFault> faults;
    for (const TFaultKind kind : {TFaultKind::Read, TFaultKind::Write, TFaultKind::Flush})
        for (const int error : {EIO, ENOSPC})
            for (const bool freeSlot : {false, true})
                for (const bool lasting : {false, true})
                    // A flush that keeps failing after the write of the
                    // commit point is left out: see the engine notes.
                    if (kind != TFaultKind::Flush || !lasting)
                        faults.push_back({kind, error, freeSlot, lasting});
    return faults;
}

INSTANTIATE_TEST_SUITE_P(EveryCall, CursorCallFaultTest, ::testing::ValuesIn(PostFaults()),
                         [](const auto& Info) { return Name(Info.param); });

}  // namespace
}  // namespace cairn::testing
