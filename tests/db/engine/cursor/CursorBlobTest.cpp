// BLOB values through the cursor: stored with inserted rows, reused, kept or
// freed when rows change, freed when rows go, found again when another
// session replaced them, and failures that leave every file as it was.
// Every test ends with cairn-check on the table's files where the tools
// are built.
#include "CursorFixture.h"

#include "db/engine/blob/BlobFile.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/RecordLayout.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <map>
#include <random>
#include <sys/wait.h>

namespace cairn::testing {
namespace {

constexpr std::uint16_t TraceField = 7;    // MEMO, stored as it is
constexpr std::uint16_t PayloadField = 8;  // BLOB, compressed
constexpr std::int32_t BlockData = 64 - 18;

using TBytes = std::vector<std::uint8_t>;

TBytes Pattern(std::size_t Size, unsigned Seed)
{
    std::mt19937 random(Seed);
    TBytes bytes(Size);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

class CursorBlobTest : public CursorTest {
protected:
    void SetUp() override
    {
        TTableDefinition definition = LogDefinition();
        definition.Fields.push_back(test::MakeField(TraceField, "Trace", TypeBlob, SubTypeMemo));
        definition.Fields.push_back(test::MakeField(PayloadField, "Payload", TypeBlob));
        definition.Fields.back().Compression = 6;
        definition.BlobBlockSize = 64;
        CreateTable(definition);
        FCursor = OpenCursor(QuickFolder());
    }

    // Appends a row with the given values (none: the field stays null).
    void AppendRow(const std::string& Host, const std::optional<TBytes>& Trace, const std::optional<TBytes>& Payload = {})
    {
        TBytes row = NewRow(*FCursor, Host);
        for (const auto& [field, value] : {std::pair{TraceField, &Trace}, std::pair{PayloadField, &Payload}})
            if (*value)
                FCursor->PutBlob(FCursor->OpenBlob(row, field, TBlobOpenMode::ReadWrite), **value);
        FCursor->AppendRecord(row);
    }

    TBytes Stored(TDataCursor& Cursor, const std::string& Host, std::uint16_t Field = TraceField)
    {
        TBytes row = Find(Cursor, Host);
        return Cursor.ReadBlob(row, Field);
    }

    TBlobReference Reference(const std::string& Host, std::uint16_t Field = TraceField)
    {
        const TBytes row = Find(*FCursor, Host);
        const std::size_t offset = FCursor->RecordFormat().FindField(Field)->Offset;
        return {GetI32(row.data() + offset + 1), GetI32(row.data() + offset + 5)};
    }

    const TBlobHeader& BlobHeader() { return FCursor->DataTable()->BlobFile()->GetHeader(); }

    TBytes Files() const
    {
        TBytes bytes;
        for (const char* name : {"log.dat", "log.idx", "log.blb"}) {
            const TBytes file = ReadWholeFile(FFolder.File(name));
            bytes.insert(bytes.end(), file.begin(), file.end());
        }
        return bytes;
    }

    // cairn-check's findings on the files as they are on disk.
    std::string Check() const { return CheckFindings(FFolder.File("log")); }

    std::unique_ptr<TDataCursor> FCursor;
};

TEST_F(CursorBlobTest, ValuesOfEverySizeAreStoredWithTheirRows)
{
    const std::size_t sizes[] = {1, BlockData - 1, BlockData, BlockData + 1, 1000, 20000};
    for (std::size_t i = 0; i < std::size(sizes); ++i)
        AppendRow("h" + std::to_string(i), Pattern(sizes[i], i), TBytes(sizes[i], 'x'));
    AppendRow("null", {});
    EXPECT_EQ(FCursor->OpenBlobCount(), 0u);
    // The caller's buffer names the stored values, not the closed handles.
    TBytes row = NewRow(*FCursor, "last");
    FCursor->PutBlob(FCursor->OpenBlob(row, TraceField, TBlobOpenMode::ReadWrite), TBytes{1, 2, 3});
    FCursor->AppendRecord(row);
    EXPECT_EQ(FCursor->ReadBlob(row, TraceField), (TBytes{1, 2, 3}));

    auto other = OpenCursor(QuickFolder());
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        EXPECT_EQ(Stored(*other, "h" + std::to_string(i)), Pattern(sizes[i], i)) << sizes[i];
        EXPECT_EQ(Stored(*other, "h" + std::to_string(i), PayloadField), TBytes(sizes[i], 'x')) << sizes[i];
    }
    TBytes nullRow = Find(*other, "null");
    EXPECT_TRUE(other->RecordFormat().GetField(TraceField, nullRow));
    EXPECT_EQ(other->ReadBlob(nullRow, TraceField), TBytes{});
    // 20000 equal bytes compress into a few blocks.
    EXPECT_LT(BlobHeader().NextEndingBlock, 1 + 2 * (20000 / BlockData + 1));
    EXPECT_EQ(Check(), "");
}

TEST_F(CursorBlobTest, ChangedValuesReuseTheirChainsAndUnchangedOnesKeepThem)
{
    AppendRow("a", Pattern(1000, 1), Pattern(300, 2));
    AppendRow("b", Pattern(500, 3));
    const TBlobReference traceBefore = Reference("a");
    const TBlobReference payloadBefore = Reference("a", PayloadField);
    const std::int32_t blocks = BlobHeader().NextEndingBlock;

    // Another field changed: both values keep their chains as they are.
    TBytes row = Find(*FCursor, "a");
    FCursor->RecordFormat().PutField(HostField, row, {reinterpret_cast<const std::uint8_t*>("a2"), 2});
    FCursor->ModifyRecord(row);
    EXPECT_EQ(Reference("a2"), traceBefore);
    EXPECT_EQ(Reference("a2", PayloadField), payloadBefore);

    // A shorter value goes into the same first block under a new signature;
    // its leftover blocks go to the free chain.
    row = Find(*FCursor, "a2");
    FCursor->PutBlob(FCursor->OpenBlob(row, TraceField, TBlobOpenMode::ReadWrite), Pattern(100, 4));
    FCursor->ModifyRecord(row);
    EXPECT_EQ(Reference("a2").FirstBlock, traceBefore.FirstBlock);
    EXPECT_NE(Reference("a2").Signature, traceBefore.Signature);
    EXPECT_NE(BlobHeader().NextFreeBlock, 0);
    // A longer one takes the freed blocks back before the file grows.
    row = Find(*FCursor, "b");
    FCursor->PutBlob(FCursor->OpenBlob(row, TraceField, TBlobOpenMode::ReadWrite), Pattern(1000, 5));
    FCursor->ModifyRecord(row);
    EXPECT_EQ(BlobHeader().NextEndingBlock, blocks);

    // Null and emptied values give their whole chains back.
    row = Find(*FCursor, "a2");
    FCursor->RecordFormat().PutNull(TraceField, row);
    FCursor->PutBlob(FCursor->OpenBlob(row, PayloadField, TBlobOpenMode::ReadWrite), {});
    FCursor->ModifyRecord(row);
    EXPECT_EQ(Reference("a2"), TBlobReference{});
    EXPECT_EQ(Reference("a2", PayloadField), TBlobReference{});
    EXPECT_TRUE(FCursor->RecordFormat().GetField(PayloadField, Find(*FCursor, "a2")));

    auto other = OpenCursor(QuickFolder());
    EXPECT_EQ(Stored(*other, "b"), Pattern(1000, 5));
    EXPECT_EQ(Stored(*other, "a2"), TBytes{});
    EXPECT_EQ(Check(), "");
}

TEST_F(CursorBlobTest, DeletedRowsGiveTheirBlocksBackAndCancelledEditsLeaveNothing)
{
    AppendRow("a", Pattern(1000, 1), Pattern(3000, 2));
    AppendRow("b", Pattern(200, 3));
    const std::int32_t blocks = BlobHeader().NextEndingBlock;
    TBytes row = Find(*FCursor, "a");
    FCursor->DeleteRecord(row);
    EXPECT_NE(BlobHeader().NextFreeBlock, 0);
    EXPECT_EQ(Check(), "");

    // An edit cancelled after its values were replaced stores nothing.
    const TBytes files = Files();
    row = Find(*FCursor, "b");
    ASSERT_EQ(FCursor->GetCurrentRecord(row, true), 0);
    FCursor->PutBlob(FCursor->OpenBlob(row, TraceField, TBlobOpenMode::ReadWrite), Pattern(5000, 4));
    FCursor->CancelRecord();
    EXPECT_EQ(FCursor->OpenBlobCount(), 0u);
    EXPECT_FALSE(FCursor->DataTable()->RecordIsLocked(2));
    EXPECT_EQ(Files(), files);

    // The freed blocks take the next values before the file grows.
    AppendRow("c", Pattern(1000, 5), Pattern(3000, 6));
    EXPECT_EQ(BlobHeader().NextEndingBlock, blocks);
    EXPECT_EQ(Stored(*FCursor, "c"), Pattern(1000, 5));
    EXPECT_EQ(Stored(*FCursor, "b"), Pattern(200, 3));
    EXPECT_EQ(Check(), "");
}

TEST_F(CursorBlobTest, InsertedCopyOfARowGetsChainsOfItsOwn)
{
    AppendRow("a", Pattern(1000, 1));
    TBytes row = Find(*FCursor, "a");
    // One value copied as it is stored, one through an open value.
    const std::int32_t opened = FCursor->OpenBlob(row, PayloadField);
    EXPECT_EQ(FCursor->OpenBlobCount(), 1u);
    FCursor->RecordFormat().PutField(HostField, row, {reinterpret_cast<const std::uint8_t*>("copy"), 4});
    FCursor->AppendRecord(row);
    EXPECT_EQ(FCursor->OpenBlobCount(), 0u);
    EXPECT_EQ(ErrorCodeOf([&] { FCursor->GetBlob(opened); }), CAIRN_INVALIDBLOBHANDLE);
    EXPECT_NE(Reference("copy").FirstBlock, Reference("a").FirstBlock);
    row = Find(*FCursor, "a");
    FCursor->DeleteRecord(row);
    EXPECT_EQ(Stored(*FCursor, "copy"), Pattern(1000, 1));
    EXPECT_EQ(Check(), "");
}

TEST_F(CursorBlobTest, ValueReplacedByAnotherSessionIsReadAgain)
{
    AppendRow("a", Pattern(1000, 1));
    auto theirs = OpenCursor(QuickFolder());
    TBytes mine = Find(*FCursor, "a");
    TBytes their = Find(*theirs, "a");
    theirs->PutBlob(theirs->OpenBlob(their, TraceField, TBlobOpenMode::ReadWrite), Pattern(2000, 2));
    theirs->ModifyRecord(their);
    // The record read before the change still leads to the value as it is now.
    EXPECT_EQ(FCursor->ReadBlob(mine, TraceField), Pattern(2000, 2));
    const std::int32_t handle = FCursor->OpenBlob(mine, TraceField);
    their = Find(*theirs, "a");
    theirs->DeleteRecord(their);
    EXPECT_EQ(ErrorCodeOf([&] { FCursor->GetBlob(handle); }), CAIRN_KEYORRECDELETED);
    // A row now in that slot is another record, not the one read.
    Append(*theirs, "b");
    EXPECT_EQ(ErrorCodeOf([&] { FCursor->GetBlob(handle); }), CAIRN_KEYORRECDELETED);
    EXPECT_EQ(Check(), "");
}

TEST_F(CursorBlobTest, FullBlobFileChangesNothing)
{
    AppendRow("a", Pattern(1000, 1));
    AppendRow("gone", {});
    TBytes row = Find(*FCursor, "gone");
    FCursor->DeleteRecord(row);  // the next insert takes this slot: the data file stays as it is
    const TBytes files = Files();
    const std::int32_t lastSignature = FCursor->DataTable()->DataFile().GetLastBlobSignature();
    FEngine.FMaximumFileSize = static_cast<std::int64_t>(ReadWholeFile(FFolder.File("log.idx")).size()) + 4096;
    const TBytes tooLong = Pattern(static_cast<std::size_t>(FEngine.FMaximumFileSize), 2);

    // The second value does not fit after the first one was made sure of.
    row = NewRow(*FCursor, "b");
    FCursor->PutBlob(FCursor->OpenBlob(row, TraceField, TBlobOpenMode::ReadWrite), Pattern(1000, 3));
    FCursor->PutBlob(FCursor->OpenBlob(row, PayloadField, TBlobOpenMode::ReadWrite), tooLong);
    EXPECT_EQ(ErrorCodeOf([&] { FCursor->AppendRecord(row); }), CAIRN_TABLEFULL);
    EXPECT_EQ(FCursor->OpenBlobCount(), 2u);  // kept for another try
    row = Find(*FCursor, "a");
    FCursor->PutBlob(FCursor->OpenBlob(row, TraceField, TBlobOpenMode::ReadWrite), tooLong);
    EXPECT_EQ(ErrorCodeOf([&] { FCursor->ModifyRecord(row); }), CAIRN_TABLEFULL);

    EXPECT_EQ(Files(), files);
    EXPECT_EQ(FCursor->TotalRecordCount(), 1);
    EXPECT_EQ(FCursor->DataTable()->DataFile().GetLastBlobSignature(), lastSignature);
    EXPECT_EQ(FCursor->DataTable()->DataTableLocks()->LockStates(), 0);
    EXPECT_EQ(Stored(*FCursor, "a"), Pattern(1000, 1));
    FCursor->CancelRecord();
    EXPECT_EQ(Check(), "");
}

TEST_F(CursorBlobTest, FailedWritesAndReadsInTheMiddleChangeNothing)
{
    AppendRow("a", Pattern(3000, 1));
    AppendRow("b", Pattern(300, 2));
    const TBytes files = Files();
    const struct {
        const char* Case;
        std::function<void()> Fault;
        std::function<void()> Change;
    } cases[] = {
        {"insert, full disk", [&] { FFaults.FailNextWrite(ENOSPC); }, [&] { AppendRow("c", Pattern(2000, 3)); }},
        {"change, full disk", [&] { FFaults.FailNextWrite(ENOSPC); },
         [&] {
             TBytes row = Find(*FCursor, "a");
             FCursor->PutBlob(FCursor->OpenBlob(row, TraceField, TBlobOpenMode::ReadWrite), Pattern(6000, 4));
             FCursor->ModifyRecord(row);
         }},
        // The read lock taken for it must not stay behind.
        {"read error as the table is locked",
         [&] {
             FCursor->DataTable()->FreeBuffers(false, false, false);
             FFaults.FailNextRead(EIO);
         },
         [&] { Find(*FCursor, "a"); }},
    };
    for (const auto& c : cases) {
        c.Fault();
        EXPECT_NE(ErrorCodeOf(c.Change), 0) << c.Case;
        FFaults.ClearFaults();
        FCursor->CancelRecord();
        EXPECT_EQ(Files(), files) << c.Case;
        EXPECT_EQ(FCursor->DataTable()->DataTableLocks()->LockStates(), 0) << c.Case;
        EXPECT_EQ(Check(), "") << c.Case;
    }
    // A deletion that cannot read the chain it frees (an exclusive cursor
    // takes no lock, so the block read is the first one).
    FCursor.reset();
    {
        auto exclusive = std::make_unique<TDataCursor>(QuickFolder());
        exclusive->SetTableName("log");
        exclusive->SetExclusive(true);
        exclusive->OpenCursor();
        TBytes row = Find(*exclusive, "a");
        exclusive->DataTable()->BlobFile()->FreeBuffers();
        FFaults.FailNextRead(EIO);
        EXPECT_NE(ErrorCodeOf([&] { exclusive->DeleteRecord(row); }), 0);
        FFaults.ClearFaults();
        EXPECT_EQ(Stored(*exclusive, "a"), Pattern(3000, 1));
    }
    EXPECT_EQ(Files(), files);
    EXPECT_EQ(Check(), "");
    FCursor = OpenCursor(QuickFolder());
    // The counters were read back: the table goes on as if nothing happened.
    auto other = OpenCursor(QuickFolder());
    EXPECT_EQ(Stored(*other, "a"), Pattern(3000, 1));
    AppendRow("c", Pattern(2000, 3));
    EXPECT_EQ(Stored(*other, "c"), Pattern(2000, 3));
    EXPECT_EQ(Check(), "");
}

// Random inserts, changes and deletions checked against a model after every
// step, with value sizes at the block boundaries; at the end every block is
// in exactly one chain or on the free chain.
TEST_F(CursorBlobTest, RandomChangesKeepEveryValueAndLeakNoBlock)
{
    using TValues = std::pair<std::optional<TBytes>, std::optional<TBytes>>;
    const std::size_t sizes[] = {0, 1, BlockData - 1, BlockData, BlockData + 1, 2 * BlockData, 700, 4000};
    std::mt19937 random(7);
    std::map<std::string, TValues> model;
    auto randomValue = [&]() -> std::optional<TBytes> {
        const std::size_t size = sizes[random() % std::size(sizes)];
        if (size == 0)
            return std::nullopt;
        return Pattern(size, static_cast<unsigned>(random()));
    };
    auto other = OpenCursor(QuickFolder());
    for (int step = 0; step < 120; ++step) {
        const int operation = model.empty() ? 0 : static_cast<int>(random() % 3);
        if (operation == 0) {
            const std::string host = "h" + std::to_string(step);
            model[host] = {randomValue(), randomValue()};
            AppendRow(host, model[host].first, model[host].second);
            continue;
        }
        auto it = std::next(model.begin(), static_cast<std::ptrdiff_t>(random() % model.size()));
        TBytes row = Find(*FCursor, it->first);
        if (operation == 1) {
            FCursor->DeleteRecord(row);
            model.erase(it);
            continue;
        }
        // Each field is replaced, or left as it is.
        for (auto [field, value] : {std::pair{TraceField, &it->second.first}, std::pair{PayloadField, &it->second.second}}) {
            if (random() % 2 == 0)
                continue;
            *value = randomValue();
            FCursor->PutBlob(FCursor->OpenBlob(row, field, TBlobOpenMode::ReadWrite), value->value_or(TBytes{}));
        }
        FCursor->ModifyRecord(row);
    }
    for (const auto& [host, values] : model) {
        EXPECT_EQ(Stored(*other, host), values.first.value_or(TBytes{})) << host;
        EXPECT_EQ(Stored(*other, host, PayloadField), values.second.value_or(TBytes{})) << host;
    }
    EXPECT_EQ(other->TotalRecordCount(), static_cast<std::int32_t>(model.size()));
    ExpectIndexesConsistent(*other);
    EXPECT_EQ(Check(), "");
}

TEST_F(CursorBlobTest, BadHandlesAndFieldsAreRefused)
{
    TBytes row = NewRow(*FCursor, "a");
    EXPECT_EQ(ErrorCodeOf([&] { FCursor->OpenBlob(row, HostField); }), CAIRN_NOTABLOB);
    EXPECT_EQ(ErrorCodeOf([&] { FCursor->ReadBlob(row, 99); }), CAIRN_NOTABLOB);
    const std::int32_t handle = FCursor->OpenBlob(row, TraceField);
    EXPECT_EQ(ErrorCodeOf([&] { FCursor->PutBlob(handle, TBytes{1}); }), CAIRN_INVALIDBLOBHANDLE);
    EXPECT_EQ(ErrorCodeOf([&] { FCursor->GetBlob(handle - 1); }), CAIRN_INVALIDBLOBHANDLE);
    // Opening the field again for writing gives the same handle, now writable.
    EXPECT_EQ(FCursor->OpenBlob(row, TraceField, TBlobOpenMode::ReadWrite), handle);
    FCursor->PutBlob(handle, TBytes{1});
    FCursor->FreeBlob(row, TraceField);
    EXPECT_EQ(FCursor->OpenBlobCount(), 0u);
    FCursor->AppendRecord(row);
    EXPECT_EQ(Stored(*FCursor, "a"), TBytes{});
    auto readOnly = OpenCursor(QuickFolder(), "log", true);
    row = Find(*readOnly, "a");
    EXPECT_EQ(ErrorCodeOf([&] { readOnly->OpenBlob(row, TraceField, TBlobOpenMode::ReadWrite); }), CAIRN_OSEACCES);
}

}  // namespace
}  // namespace cairn::testing
