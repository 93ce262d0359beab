// Inserting records: counters and position after an insert, inserts that
// fail leaving files and counters as they were, the error hook's answers,
// and two processes appending to one shared table at once.
#include "CursorFixture.h"

#include "db/engine/data/RecordLayout.h"

#include <cerrno>
#include <cstring>
#include <set>

namespace cairn::testing {
namespace {

// Field numbers count from 1 while TTableDefinition::Fields counts from 0, so field 5 here is
// Fields[4] in CreateCheckedTable, just as HostField 3 is Fields[2].
constexpr std::uint16_t RoundTripField = 5;

// The counterpart of IntegerOf: the value travels as its four bytes in the machine's own order, so
// Field has to be a 4-byte integer field.
void PutInteger(const TDataCursor& Cursor, std::uint16_t Field, std::span<std::uint8_t> Row, std::int32_t Value)
{
    std::uint8_t bytes[4];
    std::memcpy(bytes, &Value, 4);
    Cursor.RecordFormat().PutField(Field, Row, bytes);
}

// Reads the slot number out of the row buffer itself. AppendRecord fills it in the caller's row,
// so a test can learn the slot without moving the cursor. The copy avoids reading an integer from
// an address that may not be aligned.
std::int32_t NumberOf(std::span<const std::uint8_t> Row)
{
    std::int32_t value = 0;
    std::memcpy(&value, Row.data() + RecordNumberOffset, 4);
    return value;
}

class CursorInsertTest : public CursorTest {
protected:
    // The log table with a unique index on Host, a required Host and a round
    // trip between 0 and 1000.
    void CreateCheckedTable()
    {
        TTableDefinition definition = LogDefinition();
        definition.Fields[2].Required = true;
        definition.Fields[4].Minimum = "0";
        definition.Fields[4].Maximum = "1000";
        definition.SecondaryIndexes.push_back(HostIndex(true));
        CreateTable(definition);
    }

    // Both files joined into one byte string, data first, so that a single comparison before and
    // after a step covers header, records and index pages alike.
    std::vector<std::uint8_t> Files() const
    {
        std::vector<std::uint8_t> bytes = ReadWholeFile(FFolder.File("log.dat"));
        const std::vector<std::uint8_t> index = ReadWholeFile(FFolder.File("log.idx"));
        bytes.insert(bytes.end(), index.begin(), index.end());
        return bytes;
    }
};

TEST_F(CursorInsertTest, InsertGivesNextIdentifiersAndStandsOnTheNewRecord)
{
    CreateLogTable();
    auto cursor = OpenCursor(QuickFolder());
    Append(*cursor, "a");
    std::vector<std::uint8_t> row = NewRow(*cursor, "b");
    cursor->AppendRecord(row);
    // NumberOf looks at the buffer handed to AppendRecord, which proves that the insert wrote the
    // slot number back into it.
    EXPECT_EQ(NumberOf(row), 2);
    const TDataHeader& header = cursor->DataTable()->DataFile().Header();
    EXPECT_EQ(header.RecordCount, 2);
    EXPECT_EQ(header.LastRecordID, 2);
    EXPECT_EQ(header.LastAutoIncID, 2);
    std::vector<std::uint8_t> current(cursor->RecordSize());
    ASSERT_EQ(cursor->GetCurrentRecord(current), 0);
    EXPECT_EQ(HostOf(*cursor, current), "b");
    EXPECT_EQ(IntegerOf(*cursor, IdField, current), 2);
    EXPECT_EQ(RecordIDOf(current), 2);
    EXPECT_EQ(cursor->RecordNumber(), 2);
    // "b" has the highest RecordID and so comes last in primary order; standing on it, the cursor
    // has nothing left to step to.
    EXPECT_EQ(cursor->GetNextRecord(current), CAIRN_EOF);
    // Another session reads what the shared insert flushed.
    auto other = OpenCursor(QuickFolder());
    EXPECT_EQ(Scan(*other), (std::vector<std::string>{"a", "b"}));
}

TEST_F(CursorInsertTest, TableWithoutAutoIncrementFieldsGetsRecordIdentifiers)
{
    TTableDefinition definition = LogDefinition();
    definition.Fields[0].SubType = 0;  // a plain integer Id
    CreateTable(definition);
    auto cursor = OpenCursor(QuickFolder());
    for (const char* host : {"a", "b", "c"})
        Append(*cursor, host);
    // RecordID counts on by itself: three rows give 1, 2 and 3 even though Id no longer
    // increments.
    EXPECT_EQ(cursor->DataTable()->DataFile().Header().LastRecordID, 3);
    EXPECT_EQ(Scan(*cursor), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(CursorInsertTest, FailedInsertsChangeNothing)
{
    CreateCheckedTable();
    auto cursor = OpenCursor(QuickFolder());
    Append(*cursor, "a");
    const std::vector<std::uint8_t> before = Files();
    // Each case breaks one rule and keeps the others, so the code can come from one check alone.
    // The two numbers lie just outside the range 0 to 1000: -1 is one below, 1001 one above.
    const struct {
        std::string Host;
        std::int32_t RoundTrip;
        std::uint16_t Code;
    } cases[] = {
        {"a", 5, CAIRN_KEYVIOL},
        {"", 5, CAIRN_REQDERR},
        {"b", -1, CAIRN_MINVALERR},
        {"b", 1001, CAIRN_MAXVALERR},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> row = NewRow(*cursor, c.Host);
        // NewRow has already put a value into Host; PutNull takes it back to null, the state that
        // a required field refuses.
        if (c.Host.empty())
            cursor->RecordFormat().PutNull(HostField, row);
        PutInteger(*cursor, RoundTripField, row, c.RoundTrip);
        EXPECT_EQ(ErrorCodeOf([&] { cursor->AppendRecord(row); }), c.Code) << c.Host << " " << c.RoundTrip;
        if (c.Code == CAIRN_KEYVIOL) {
            EXPECT_EQ(FEngine.LastError().Names.IndexName, "ByHost");
        }
    }
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(cursor->DataTable()->DataTableLocks()->LockStates(), 0);
    // Slot 2 is the one the refused rows would have taken, as "a" holds slot 1. A lock left on it
    // would get in the way of the next insert.
    EXPECT_FALSE(cursor->DataTable()->RecordIsLocked(2));
    // The counters did not move: the next row takes the next slot and identifier.
    std::vector<std::uint8_t> row = NewRow(*cursor, "b");
    cursor->AppendRecord(row);
    EXPECT_EQ(NumberOf(row), 2);
    EXPECT_EQ(cursor->DataTable()->DataFile().Header().LastRecordID, 2);
}

TEST_F(CursorInsertTest, InsertWhoseFlushFailsLeavesNothingVisible)
{
    CreateLogTable();
    auto cursor = OpenCursor(QuickFolder());
    Append(*cursor, "a");
    // Armed after "a" is in, so that the fault meets a write of the second insert and not the
    // setup.
    FFaults.FailNextWrite(ENOSPC);
    EXPECT_NE(ErrorCodeOf([&] { Append(*cursor, "b"); }), 0);
    // Cleared before the checks, so that a fault not yet used up cannot hit the later insert of
    // "c".
    FFaults.ClearFaults();
    EXPECT_EQ(cursor->DataTable()->DataTableLocks()->LockStates(), 0);
    EXPECT_EQ(cursor->TotalRecordCount(), 1);
    EXPECT_EQ(Scan(*cursor), (std::vector<std::string>{"a"}));
    auto other = OpenCursor(QuickFolder());
    EXPECT_EQ(Scan(*other), (std::vector<std::string>{"a"}));
    // The counters were read back from the disk: the next insert reuses them.
    std::vector<std::uint8_t> row = NewRow(*cursor, "c");
    cursor->AppendRecord(row);
    EXPECT_EQ(NumberOf(row), 2);
    EXPECT_EQ(cursor->DataTable()->DataFile().Header().LastRecordID, 2);
    // This cursor was opened before "c" existed, so its scan also shows that it notices a change
    // made through another cursor.
    EXPECT_EQ(Scan(*other), (std::vector<std::string>{"a", "c"}));
    ExpectIndexesConsistent(*other);
}

TEST_F(CursorInsertTest, IdentifiersThatWrapOntoRowsStillThereMoveOnToTheNextFreeOnes)
{
    TTableDefinition definition = LogDefinition();
    // The unique index on Id makes repeated Id values collide. Without it only RecordID would have
    // to skip the rows still there, and a wrapped Id of 1 would pass unnoticed.
    TIndexDefinition byId;
    byId.IndexName = "ById";
    byId.KeyUnique = true;
    byId.KeyFieldCount = 1;
    byId.KeyFields[0] = IdField;
    definition.SecondaryIndexes.push_back(byId);
    definition.SecondaryIndexes.push_back(HostIndex(true));
    CreateTable(definition);
    auto cursor = OpenCursor(QuickFolder());
    for (const char* host : {"a", "b", "c"})
        Append(*cursor, host);
    TDataFile& data = cursor->DataTable()->DataFile();
    // One below the largest 32-bit signed integer: "d" gets 2147483647, and for "e" the counter
    // wraps round to 1.
    data.SetLastRecordID(2147483646);
    data.SetLastAutoIncID(2147483646);
    cursor->FlushBuffers(false, false, true, false, false);
    Append(*cursor, "d");
    Append(*cursor, "e");  // 1, 2 and 3 are taken
    std::vector<std::uint8_t> row(cursor->RecordSize());
    ASSERT_EQ(cursor->GetCurrentRecord(row), 0);
    EXPECT_EQ(RecordIDOf(row), 4);
    EXPECT_EQ(IntegerOf(*cursor, IdField, row), 4);
    EXPECT_EQ(data.Header().LastRecordID, 4);
    EXPECT_EQ(data.Header().LastAutoIncID, 4);
    Append(*cursor, "f");
    ASSERT_EQ(cursor->GetCurrentRecord(row), 0);
    // The counter goes on from where the skipping ended: 4 was the last one given, so "f" gets 5
    // without another search from 1.
    EXPECT_EQ(RecordIDOf(row), 5);
    // A duplicate of the caller's own values is still refused.
    EXPECT_EQ(ErrorCodeOf([&] { Append(*cursor, "a"); }), CAIRN_KEYVIOL);
    row = NewRow(*cursor, "g");
    // An Id set by the caller is not moved on to a free value as a counted one is: 2 belongs to
    // "b", so the insert fails on ById.
    PutInteger(*cursor, IdField, row, 2);
    EXPECT_EQ(ErrorCodeOf([&] { cursor->AppendRecord(row); }), CAIRN_KEYVIOL);
    EXPECT_EQ(FEngine.LastError().Names.IndexName, "ById");
    EXPECT_EQ(data.Header().LastRecordID, 5);
    // The scan follows RecordID, not the order of inserting: a to c hold 1 to 3, "e" 4, "f" 5, and
    // "d" comes last with 2147483647.
    EXPECT_EQ(Scan(*cursor), (std::vector<std::string>{"a", "b", "c", "e", "f", "d"}));
    ExpectIndexesConsistent(*cursor);
}

TEST_F(CursorInsertTest, FailedInsertOnAnExclusiveCursorKeepsTheChangesHeldBackBeforeIt)
{
    CreateLogTable();
    {
        // The inner block ends the exclusive cursor's life before the table is opened again below;
        // the second open then reads what closing left in the files.
        TDataCursor exclusive(QuickFolder());
        exclusive.SetTableName("log");
        exclusive.SetExclusive(true);
        exclusive.OpenCursor();
        Append(exclusive, "a");
        Append(exclusive, "b");
        FEngine.FMaximumNumRecords = 2;  // the third slot fails in the write step
        EXPECT_EQ(ErrorCodeOf([&] { Append(exclusive, "c"); }), CAIRN_TABLEFULL);
        // Put back before the next append, as "d" needs the third slot that the limit of 2 refused
        // to "c".
        FEngine.FMaximumNumRecords = DefaultMaximumNumRecords;
        EXPECT_EQ(exclusive.TotalRecordCount(), 2);
        // Undoing "c" must not throw away "a" and "b", which may so far exist in this cursor's
        // buffers alone.
        EXPECT_EQ(Scan(exclusive), (std::vector<std::string>{"a", "b"}));
        Append(exclusive, "d");
    }
    auto cursor = OpenCursor(QuickFolder());
    EXPECT_EQ(Scan(*cursor), (std::vector<std::string>{"a", "b", "d"}));
    ExpectIndexesConsistent(*cursor);
    ExpectCheckClean();
}

TEST_F(CursorInsertTest, DuplicateInTheTablesOwnPrimaryIndexNamesPrimary)
{
    TTableDefinition definition = LogDefinition();
    definition.HasPrimaryIndex = true;
    definition.PrimaryIndex = HostIndex(true);
    // HostIndex names its index "ByHost". With the name cleared, the "Primary" expected below has
    // to come from the engine.
    definition.PrimaryIndex.IndexName.clear();
    CreateTable(definition);
    auto cursor = OpenCursor(QuickFolder());
    Append(*cursor, "b");
    Append(*cursor, "a");
    EXPECT_EQ(ErrorCodeOf([&] { Append(*cursor, "a"); }), CAIRN_KEYVIOL);
    EXPECT_EQ(FEngine.LastError().Names.IndexName, "Primary");
    // "b" went in first, but the primary index is on Host, so the scan returns "a" before it.
    EXPECT_EQ(Scan(*cursor), (std::vector<std::string>{"a", "b"}));
}

TEST_F(CursorInsertTest, ReadOnlyCursorRefusesBeforeAnyLock)
{
    CreateLogTable();
    auto cursor = OpenCursor(QuickFolder(), "log", true);
    int triggers = 0;
    // Takes any arguments and just counts calls; a count of 0 shows that the refusal came before
    // the BeforeInsert trigger.
    FEngine.SetTriggerHook([&](auto...) { ++triggers; });
    EXPECT_EQ(ErrorCodeOf([&] { Append(*cursor, "a"); }), CAIRN_OSEACCES);
    EXPECT_EQ(triggers, 0);
    EXPECT_EQ(cursor->DataTable()->DataTableLocks()->LockStates(), 0);
    EXPECT_EQ(cursor->TotalRecordCount(), 0);
}

TEST_F(CursorInsertTest, ErrorHookAnswersAreObeyedAndRetriesCapped)
{
    CreateCheckedTable();
    auto cursor = OpenCursor(QuickFolder());
    Append(*cursor, "a");
    // The hook captures this by reference, so assigning to it later changes the answer without
    // installing a new hook.
    TErrorResponse answer = TErrorResponse::Retry;
    int calls = 0;
    FEngine.SetErrorHook([&](TErrorType Type, TDataSession*, TErrorResponse& Response, const std::exception&,
                             std::uint8_t*, std::int32_t Number, TDataCursor*, TDataDirectory*) {
        EXPECT_EQ(Type, TErrorType::Insert);
        EXPECT_EQ(Number, -1);
        ++calls;
        Response = answer;
    });
    EXPECT_EQ(ErrorCodeOf([&] { Append(*cursor, "a"); }), CAIRN_KEYVIOL);
    // The first attempt and each retry fail and call the hook once, hence one call more than there
    // are retries. After that the error reaches the caller although the answer is still Retry.
    EXPECT_EQ(calls, MaxChangeRetries + 1);
    answer = TErrorResponse::Abort;
    calls = 0;
    // Abort drops the insert quietly: no error comes out, and the unchanged record count below
    // shows that no row went in.
    EXPECT_EQ(ErrorCodeOf([&] { Append(*cursor, "a"); }), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cursor->TotalRecordCount(), 1);
    // A retry that can succeed: the hook mends the row in the trigger's place.
    int before = 0;
    FEngine.SetTriggerHook([&](TTriggerType Type, TDataSession*, const std::uint8_t*, std::uint8_t* Row,
                               std::int32_t, TDataCursor*, TDataDirectory*) {
        // The type is tested first, so only BeforeInsert calls are counted. The first attempt sees
        // 0, keeps "a" and fails on the unique index; the retry sees 1, writes "z" and goes
        // through.
        if (Type == TTriggerType::BeforeInsert && before++ == 1)
            cursor->RecordFormat().PutField(HostField, {Row, cursor->RecordSize()},
                                            std::vector<std::uint8_t>{'z'});
    });
    answer = TErrorResponse::Retry;
    Append(*cursor, "a");
    EXPECT_EQ(Scan(*cursor), (std::vector<std::string>{"a", "z"}));
}

TEST_F(CursorInsertTest, SlotWrittenWithoutItsHeaderLeavesATableThatOpensAndAppends)
{
    CreateLogTable();
    std::size_t header = 0;
    {
        auto cursor = OpenCursor(QuickFolder());
        header = static_cast<std::size_t>(cursor->DataTable()->DataFile().HeaderSize());
        Append(*cursor, "a");
    }
    const std::vector<std::uint8_t> data = ReadWholeFile(FFolder.File("log.dat"));
    const std::vector<std::uint8_t> index = ReadWholeFile(FFolder.File("log.idx"));
    // The temporary cursor is gone at the end of this statement, so the table is closed again
    // before its files are read and replaced.
    Append(*OpenCursor(QuickFolder()), "lost");
    // A writer killed after the slot reached the file and before anything else.
    std::vector<std::uint8_t> grown = ReadWholeFile(FFolder.File("log.dat"));
    ASSERT_GT(grown.size(), data.size());
    // Only the header goes back to its earlier state: it counts one record again, while the slot
    // of "lost" stays in the file beyond that count.
    std::copy_n(data.begin(), header, grown.begin());
    WriteWholeFile(FFolder.File("log.dat"), grown);
    WriteWholeFile(FFolder.File("log.idx"), index);

    auto cursor = OpenCursor(QuickFolder());
    EXPECT_EQ(Scan(*cursor), std::vector<std::string>{"a"});
    Append(*cursor, "b");
    EXPECT_EQ(Scan(*cursor), (std::vector<std::string>{"a", "b"}));
    // "b" went into the slot that "lost" had taken; had it been added behind that slot, the file
    // would have grown.
    EXPECT_EQ(ReadWholeFile(FFolder.File("log.dat")).size(), grown.size());
    ExpectIndexesConsistent(*cursor);
    ExpectCheckClean();
}

TEST_F(CursorInsertTest, TwoProcessesAppendingAtOnceLoseAndRepeatNothing)
{
    CreateLogTable();
    constexpr int rows = 150;
    // RunInChild hands back the child's result and so has to wait for it. Two calls in a row would
    // run one after the other, which is why the first gets a process of its own below.
    auto appendRows = [&](char mark) {
        return RunInChild([&] {
            auto cursor = OpenCursor(SharedFolder());
            for (int i = 0; i < rows; ++i)
                Append(*cursor, std::string(1, mark) + std::to_string(i));
            return 0;
        });
    };
    // Forked before this test opens any cursor, so each writer opens the table for itself and they
    // share nothing but the files.
    const pid_t first = ::fork();
    // _exit ends the child without running destructors or exit handlers, so it neither tears down
    // the fixture nor goes on with the rest of the tests.
    if (first == 0)
        ::_exit(appendRows('p'));
    const int second = appendRows('q');
    int status = 0;
    ::waitpid(first, &status, 0);
    ASSERT_EQ(second, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto cursor = OpenCursor(QuickFolder());
    EXPECT_EQ(cursor->RecordCount(), 2 * rows);
    // The marks p and q keep the 300 hosts distinct. Had both processes read the same counter
    // value, a RecordID would repeat or a row be missing, and the run from 1 to 300 would break.
    ExpectRowsOnceWithoutGaps(*cursor, 2 * rows);
    ExpectIndexesConsistent(*cursor);
    ExpectCheckClean();
}

}  // namespace
}  // namespace cairn::testing
