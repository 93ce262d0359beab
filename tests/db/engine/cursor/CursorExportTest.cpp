// Exporting a table to delimited text: the log table as the application
// writes it, the value text of every type, the options, files larger than
// the write buffer, and failures that must leave the table as it was.
#include "CursorFixture.h"

#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DecimalCodec.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace cairn::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes the bytes as they are, with no newline or character conversion, so tests can compare \r\n
// and 8-bit characters exactly.
std::string ReadText(const std::string& Path)
{
    const Bytes bytes = ReadWholeFile(Path);
    return {bytes.begin(), bytes.end()};
}

Bytes TextBytes(std::string_view Text)
{
    return {Text.begin(), Text.end()};
}

// T is deduced from the value and from the Put function, and both must agree. A plain literal is
// an int, so Encoded(1, PutU16) would not compile and callers name the type, as in
// Encoded<std::uint16_t>(1, PutU16).
template <class T>
Bytes Encoded(T Value, void (*Put)(std::uint8_t*, T))
{
    // Parentheses matter: they give sizeof(T) zero bytes, where braces would give a single byte
    // holding that number.
    Bytes bytes(sizeof(T));
    Put(bytes.data(), Value);
    return bytes;
}

// Goes through the stored pair of day number and milliseconds of the day, then keeps the result as
// the eight bytes of a double, the form a time stamp field takes.
Bytes TimeStamp(TDateParts Date, TTimeParts Time)
{
    return Encoded(TimeStampFromStored({DayNumberFromDate(Date), MsFromTime(Time)}), PutDouble);
}

// The log row the monitor writes; an empty text stays null.
struct TLogRow {
    // Tests fill the members by position, so their order matters. The date is not part of the row:
    // LogTable gives every row 2013-05-07.
    TTimeParts Time;
    std::string Host, From;
    // Unlike the texts these are never null: a 0 is encoded to four bytes and exports as 0, not as
    // an empty value.
    std::int32_t RoundTrip = 0, BytesReceived = 0;
    std::string Status, To;
};

class CursorExportTest : public CursorTest {
protected:
    // The expected lines spell out the colon, AM and PM, so they are fixed here for every test
    // rather than left to the defaults.
    CursorExportTest() { FSettings.TimeTexts = {':', "AM", "PM"}; }

    // Creates the log table, appends the rows in the given order and hands back the open cursor.
    // Field 1 is not filled here; the exported lines show it numbered 1, 2, 3 in the order of the
    // appends.
    std::unique_ptr<TDataCursor> LogTable(const std::vector<TLogRow>& Rows)
    {
        TTableDefinition definition = LogDefinition();
        definition.Fields = test::LogTableFields(true);
        CreateTable(definition);
        auto cursor = OpenCursor(QuickFolder());
        for (const TLogRow& row : Rows) {
            Bytes record(cursor->RecordSize());
            cursor->InitRecord(record);
            Put(*cursor, record, 2, TimeStamp({2013, 5, 7}, row.Time));
            Put(*cursor, record, 3, TextBytes(row.Host));
            Put(*cursor, record, 4, TextBytes(row.From));
            Put(*cursor, record, 5, Encoded(row.RoundTrip, PutI32));
            Put(*cursor, record, 6, Encoded(row.BytesReceived, PutI32));
            Put(*cursor, record, 7, TextBytes(row.Status));
            Put(*cursor, record, 8, TextBytes(row.To));
            cursor->AppendRecord(record);
        }
        return cursor;
    }

    // An empty value means null, not an empty text. That is why it exports as nothing between two
    // delimiters, without quotes.
    static void Put(TDataCursor& Cursor, Bytes& Record, std::uint16_t Field, const Bytes& Value)
    {
        if (Value.empty())
            Cursor.RecordFormat().PutNull(Field, Record);
        else
            Cursor.RecordFormat().PutField(Field, Record, Value);
    }

    // Only the file name is set here. Everything else in FSettings stays from the call before, so
    // a test that loops over cases has to set each option it varies. Returns the number of records
    // written.
    std::uint32_t Export(TDataCursor& Cursor)
    {
        FSettings.FileName = Target();
        return Cursor.ExportTable(FSettings);
    }

    // Lies in a folder apart from the table's own, so an ordinary export never meets the table's
    // files.
    std::string Target() const { return FOut.File("out.csv"); }

    TTempFolder FOut;
    TExportSettings FSettings;
};

const std::string LogHeader = "Id,Timestamp,Host,FromIpAddress,MsRoundTripTime,BytesReceived,Status,ToIPAddress\r\n";

TEST_F(CursorExportTest, LogTableWithHeadersAsTheMonitorExportsIt)
{
    // The times sit at the edges of the 12-hour clock: 14:05 becomes 02:05 PM, 0:30 becomes 12:30
    // AM and 12:00 stays 12:00 PM. The rows also cover null texts, a negative number and quotes
    // inside a text, which come out doubled.
    auto cursor = LogTable({{{14, 5, 7, 123}, "example.org", "192.0.2.1", 12, 32, "Echo", "192.0.2.1"},
                            {{0, 30, 0, 5}, "", "", 0, 0, "Timeout", "192.0.2.7"},
                            {{12, 0, 59, 999}, "say \"hi\"", "10.0.0.1", -1, 0, "Error", ""}});
    std::vector<int> reports;
    FSettings.Headers = true;
    // FSettings outlives the vector this captures by reference, so the callback may only run while
    // the test body does. With three records the shares 33.3 and 66.7 percent are reported
    // rounded, as 33 and 67.
    FSettings.OnProgress = [&](int Percent) { reports.push_back(Percent); };

    EXPECT_EQ(Export(*cursor), 3u);
    EXPECT_EQ(ReadText(Target()),
              LogHeader + "1,2013-05-07 02:05:07.123 PM,\"example.org\",\"192.0.2.1\",12,32,\"Echo\",\"192.0.2.1\"\r\n"
                          "2,2013-05-07 12:30:00.005 AM,,,0,0,\"Timeout\",\"192.0.2.7\"\r\n"
                          "3,2013-05-07 12:00:59.999 PM,\"say \"\"hi\"\"\",\"10.0.0.1\",-1,0,\"Error\",\r\n");
    // Twenty steps of five percent: every record line is a step here.
    EXPECT_EQ(reports, (std::vector<int>{33, 67, 100}));
}

TEST_F(CursorExportTest, EmptyTableWritesOnlyTheHeaderLineIfAny)
{
    auto cursor = LogTable({});
    for (const bool headers : {true, false}) {
        std::vector<int> reports;
        FSettings.Headers = headers;
        // Set anew in each pass, because the vector captured in the pass before is gone by then.
        FSettings.OnProgress = [&](int Percent) { reports.push_back(Percent); };
        EXPECT_EQ(Export(*cursor), 0u);
        EXPECT_EQ(ReadText(Target()), headers ? LogHeader : "");
        // With no records to count, the end is still reported, and just once.
        EXPECT_EQ(reports, std::vector<int>{100});
    }
}

TEST_F(CursorExportTest, OptionsShapeTheLines)
{
    auto cursor = LogTable({{{9, 1, 2, 3}, "a;b", "192.0.2.1", 5, 64, "Echo", "192.0.2.9"}});
    // Each case runs on the same row, stamped 09:01:02.003. With the own patterns it becomes
    // 07/05/13 at 9:01:2: single letters drop the leading zero, quoted text is copied, and one
    // blank joins date and time.
    struct TCase {
        const char* Name;
        char Delimiter;
        std::optional<std::vector<std::string>> Columns;
        const char* Date;
        const char* Time;
        const char* Expected;
    } cases[] = {
        {"delimiter", ';', std::vector<std::string>{"Id", "Host", "MsRoundTripTime"}, "yyyy-mm-dd",
         "hh:mm:ss.zzz ampm", "Id;Host;MsRoundTripTime\r\n1;\"a;b\";5\r\n"},
        {"columns in their order, names as the table spells them", ',', std::vector<std::string>{"HOST", "id"},
         "yyyy-mm-dd", "hh:mm:ss.zzz ampm", "Host,Id\r\n\"a;b\",1\r\n"},
        {"a column twice", '\t', std::vector<std::string>{"Id", "Id"}, "", "", "Id\tId\r\n1\t1\r\n"},
        {"own patterns", ',', std::vector<std::string>{"Timestamp"}, "dd/mm/yy", "'at' h:nn:s",
         "Timestamp\r\n07/05/13 at 9:01:2\r\n"},
    };
    FSettings.Headers = true;
    for (const TCase& test : cases) {
        // All four options are assigned in every pass, so no case inherits anything from the one
        // before it.
        FSettings.Delimiter = test.Delimiter;
        FSettings.Columns = test.Columns;
        FSettings.DateFormat = test.Date;
        FSettings.TimeFormat = test.Time;
        EXPECT_EQ(Export(*cursor), 1u) << test.Name;
        EXPECT_EQ(ReadText(Target()), test.Expected) << test.Name;
    }
}

TEST_F(CursorExportTest, EveryTypeHasItsText)
{
    using test::MakeField;
    TTableDefinition definition;
    definition.Fields = {
        MakeField(1, "F", TypeFloat),
        MakeField(2, "M", TypeFloat, SubTypeMoney),
        MakeField(3, "D", TypeDecimal),
        MakeField(4, "B", TypeBoolean),
        MakeField(5, "S", TypeSmallInt),
        MakeField(6, "W", TypeWord),
        MakeField(7, "L", TypeLargeInt),
        MakeField(8, "Dt", TypeDate),
        MakeField(9, "T", TypeTime),
        MakeField(10, "By", TypeBytes, 0, 4),
        MakeField(11, "VB", TypeVarBytes, 0, 8),
        MakeField(12, "Wc", TypeChar, SubTypeWideChar, 4),
        MakeField(13, "Memo", TypeBlob, SubTypeMemo),
        MakeField(14, "Fc", TypeChar, SubTypeFixedChar, 3),
    };
    // Index 2 is field 3, the decimal. The scale belongs to the table definition and so has to be
    // set before the table is created.
    definition.Fields[2].Decimals = 2;
    CreateTable(definition);
    auto cursor = OpenCursor(QuickFolder());
    Bytes record(cursor->RecordSize());
    cursor->InitRecord(record);
    Bytes decimal(DecimalDataSize);
    // A span of fixed extent must be given exactly 34 as its count, and the buffer behind it has
    // to hold at least that many bytes.
    EncodeDecimal(-12345, 2, std::span<std::uint8_t, 34>(decimal.data(), 34));  // -1.2345 stored as -1.23
    Put(*cursor, record, 1, Encoded(1.5, PutDouble));
    Put(*cursor, record, 2, Encoded(1.0 / 3.0, PutDouble));
    Put(*cursor, record, 3, decimal);
    Put(*cursor, record, 4, Encoded<std::uint16_t>(1, PutU16));
    // The field takes the two raw bytes, so -7 goes in as 65529 and must come out signed again.
    // The word field below stores 65535 in the same way and must stay unsigned.
    Put(*cursor, record, 5, Encoded<std::uint16_t>(static_cast<std::uint16_t>(-7), PutU16));
    Put(*cursor, record, 6, Encoded<std::uint16_t>(65535, PutU16));
    // The lowest 64-bit value has no positive counterpart, so a formatter that negates first and
    // prints a minus sign would fail here.
    Put(*cursor, record, 7, Encoded<std::uint64_t>(static_cast<std::uint64_t>(INT64_MIN), PutU64));
    Put(*cursor, record, 8, Encoded(DayNumberFromDate({1, 1, 2}), PutI32));
    Put(*cursor, record, 9, Encoded(MsFromTime({23, 59, 0, 7}), PutI32));
    // The text ends at the zero byte: ab is expected and the c after it is not shown.
    Put(*cursor, record, 10, {'a', 'b', 0, 'c'});
    // The first two bytes are the length, low byte first: 3, 0 announces the three bytes x, y and
    // z.
    Put(*cursor, record, 11, {3, 0, 'x', 'y', 'z'});
    // Each character takes two bytes, low byte first. 0xE9, 0 comes out as the single byte 0xE9,
    // while the third character becomes a question mark.
    Put(*cursor, record, 12, {'A', 0, 0xE9, 0, 0x3A, 0x26, 'B', 0});  // an Omega has no 8-bit form
    // Fills all three characters of the field. The quote is doubled and the carriage return stays
    // as it is inside the quotes. Field 13 is never put, hence the empty value before this one.
    Put(*cursor, record, 14, TextBytes("q\"\r"));
    cursor->AppendRecord(record);

    // The comma has to appear in the float, money and decimal values alike. These are written
    // without quotes, so the delimiter must be some other character to keep them apart.
    FSettings.DecSeparator = ',';
    FSettings.Delimiter = '|';
    EXPECT_EQ(Export(*cursor), 1u);
    EXPECT_EQ(ReadText(Target()), "1,5|0,3333333333333333|-1,23|True|-7|65535|-9223372036854775808|0001-01-02|"
                                  "11:59:00.007 PM|ab|xyz|\"A\xE9?B\"||\"q\"\"\r\"\r\n");
}

TEST_F(CursorExportTest, ExistingFileIsReplaced)
{
    auto cursor = LogTable({{{1, 0, 0, 0}, "h", "f", 1, 2, "s", "t"}});
    // Far longer than the three bytes exported, so a file that was overwritten but not cut short
    // would show the leftover.
    WriteWholeFile(Target(), Bytes(100000, 'x'));
    FSettings.Columns = std::vector<std::string>{"Id"};
    EXPECT_EQ(Export(*cursor), 1u);
    EXPECT_EQ(ReadText(Target()), "1\r\n");
}

TEST_F(CursorExportTest, LargeExportEqualsTheTextWrittenAtOnceInPiecesBelow64KiB)
{
    std::vector<TLogRow> rows;
    std::string expected = LogHeader;
    for (int i = 1; i <= 1500; ++i) {
        // The tail of 0 to 19 letters varies the line length, so that lines do not fall at regular
        // places in the write buffer.
        const std::string host = "host-" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 20), 'q');
        rows.push_back({{13, 0, 0, 0}, host, "198.51.100.1", i, 56, "Echo", "198.51.100.2"});
        expected += std::to_string(i) + ",2013-05-07 01:00:00.000 PM,\"" + host + "\",\"198.51.100.1\"," + std::to_string(i) + ",56,\"Echo\",\"198.51.100.2\"\r\n";
    }
    auto cursor = LogTable(rows);
    // Makes sure the test means something: more than 131072 bytes in pieces below 65536 need at
    // least three writes.
    ASSERT_GT(expected.size(), 2u * 65536);
    FSettings.Headers = true;
    // Forgets the transfers made while the table was filled, so the counts below belong to the
    // export alone.
    FFaults.ClearTransfers();
    EXPECT_EQ(Export(*cursor), 1500u);
    EXPECT_EQ(ReadText(Target()), expected);

    std::size_t writes = 0, written = 0;
    for (const auto& transfer : FFaults.Transfers()) {
        if (transfer.Kind != harrowmark::platform::TFaultInjectingFileSystem::TTransferKind::Write)
            continue;
        ++writes;
        written += transfer.Count;
        EXPECT_LT(transfer.Count, 65536u);
    }
    EXPECT_EQ(written, expected.size());
    // Bounds the number of pieces, so writing line by line would fail: 150000 bytes, for example,
    // may take 150000 / 60000 + 1 = 3 writes.
    EXPECT_LE(writes, expected.size() / 60000 + 1);
}

// A reader that finds part of a tree gone stops with the engine's error: an
// export of part of the table must not pass for all of it.
TEST_F(CursorExportTest, AnEmptyLeafInTheMiddleOfTheIndexFailsTheExport)
{
    std::vector<TLogRow> rows;
    for (int i = 1; i <= 1500; ++i)
        rows.push_back({{13, 0, 0, 0}, "host-" + std::to_string(i), "198.51.100.1", i, 56, "Echo", "198.51.100.2"});
    auto cursor = LogTable(rows);
    TIndexFile& index = cursor->DataTable()->IndexFile();
    const TKeyFormat& format = index.KeyFormat(0);
    TPageRef root = index.FetchPage(index.GetRootPageNumber(0), format);
    ASSERT_FALSE(root->IsLeaf());
    // The entry at 2 is used below as a child, and with at least three keys the root has it.
    ASSERT_GE(root->NumberOfKeys(), 3);
    // On a page that is not a leaf the record number is the page number of a child.
    TPageRef middle = index.FetchPage(root->GetRecordNumber(2), format);
    ASSERT_TRUE(middle->IsLeaf());
    // Read before the page is cleared and put back afterwards, so the leaf stays linked to its
    // right neighbour and only its keys are missing.
    const std::uint32_t right = middle->RightNumber();
    middle->Clear();
    middle->SetPageType(ptLeaf);
    middle->SetRightNumber(right);
    // Both references are dropped first, so the test holds no page while the export walks the
    // index.
    middle = {};
    root = {};
    EXPECT_EQ(ErrorCodeOf([&] { Export(*cursor); }), CAIRN_INDEXCORRUPT);
}

// Stretches of ascending slots are read past the cache: the lines must still
// follow the index (here broken by deleted slots reused) and show every
// change, written out or not.
TEST_F(CursorExportTest, LinesFollowTheIndexAndShowChangesNotYetWritten)
{
    for (const bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        CreateLogTable();
        auto cursor = std::make_unique<TDataCursor>(QuickFolder());
        cursor->SetTableName("log");
        cursor->SetExclusive(exclusive);
        cursor->OpenCursor();
        std::string expected;
        // Builds the expected text along with the rows: hosts 150 to 159 are left out because they
        // are deleted below, and three hosts already carry the name they get at the end.
        for (int i = 0; i < 400; ++i) {
            Append(*cursor, "h" + std::to_string(i));
            const bool changed = i == 3 || i == 77 || i == 390;
            if (i < 150 || i >= 160)
                expected += "\"" + std::string(changed ? "changed" : "h") + std::to_string(i) + "\"\r\n";
        }
        for (int i = 150; i < 160; ++i) {
            std::vector<std::uint8_t> row = Find(*cursor, "h" + std::to_string(i));
            cursor->DeleteRecord(row);
        }
        // These may take slots freed in the middle of the data file, yet their lines are expected
        // last, where the index has them.
        for (const char* added : {"added1", "added2", "added3"}) {
            Append(*cursor, added);
            expected += "\"" + std::string(added) + "\"\r\n";
        }
        // Changed last, so the exclusive cursor still holds the last one unwritten.
        for (const int i : {3, 77, 390}) {
            std::vector<std::uint8_t> row = Find(*cursor, "h" + std::to_string(i));
            cursor->RecordFormat().PutField(HostField, row, TextBytes("changed" + std::to_string(i)));
            cursor->ModifyRecord(row);
        }
        // Proves the setup: only the exclusive cursor still holds a change in memory, so the
        // export has to show it without finding it in the file. The shared cursor has written
        // everything out.
        EXPECT_EQ(cursor->DataTable()->DataFile().HoldsDirtyBuffers(), exclusive);

        FSettings.Columns = std::vector<std::string>{"Host"};
        // 400 rows less 10 deleted plus 3 added.
        EXPECT_EQ(Export(*cursor), 393u);
        EXPECT_EQ(ReadText(Target()), expected);
        // The cursor is closed before the table is deleted; the next pass creates it afresh.
        cursor.reset();
        DeleteDataTable(QuickFolder(), "log");
    }
}

// Runs the export and returns the engine error it raised.
ECairnEngineError ExportError(TDataCursor& Cursor, const TExportSettings& Settings)
{
    try {
        Cursor.ExportTable(Settings);
    } catch (const ECairnEngineError& error) {
        return error;
    }
    // Records the failure without ending the test, since a function that returns a value cannot
    // use the fatal macros. The error returned has code 0, so the caller's check of the code fails
    // as well.
    ADD_FAILURE() << "the export to " << Settings.FileName << " did not fail";
    return ECairnEngineError(0, {});
}

TEST_F(CursorExportTest, FailuresLeaveTheTableAndOtherFilesAlone)
{
    auto cursor = LogTable({{{1, 0, 0, 0}, "one", "f", 1, 2, "s", "t"}, {{2, 0, 0, 0}, "two", "f", 1, 2, "s", "t"}});
    const std::string data = FFolder.File("log.dat"), index = FFolder.File("log.idx");
    // Writing through this link would overwrite the index, so comparing path names is not enough
    // for the engine to notice it.
    std::filesystem::create_symlink(index, FOut.File("link.csv"));
    WriteWholeFile(FOut.File("held.csv"), TextBytes("kept"));
    // flock belongs to the open file, not to the process. This second descriptor therefore
    // conflicts with the export's own, just as another program's would.
    const int held = ::open(FOut.File("held.csv").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const Bytes dataBefore = ReadWholeFile(data), indexBefore = ReadWholeFile(index);

    // An empty Text matches every message, since find gives 0 for it; those cases check the code
    // only. Columns without a value leaves the choice of columns unrestricted, whereas an empty
    // list is an error.
    struct TCase {
        const char* Name;
        std::string File;
        std::optional<std::vector<std::string>> Columns;
        std::uint16_t Code;
        const char* Text;
        std::function<void()> Arrange = [] {};
    } cases[] = {
        {"unknown column", FOut.File("a.csv"), std::vector<std::string>{"Host", "Nope"}, CAIRN_OUTOFRANGE,
         "Invalid field number or name 'Nope' specified for the table 'log'"},
        {"no columns", FOut.File("a.csv"), std::vector<std::string>{}, CAIRN_EXPORTERROR,
         "An error occurred during the export from the table 'log' - No fields specified for export data"},
        {"the data file by another path", FFolder.Path() + "./log.dat", std::nullopt, CAIRN_OSEACCES, ""},
        {"the index file through a link", FOut.File("link.csv"), std::nullopt, CAIRN_OSEACCES, ""},
        {"a data backup", FFolder.File("log.dbk"), std::nullopt, CAIRN_OSEACCES, ""},
        {"a BLOB backup", FFolder.File("log.bbk"), std::nullopt, CAIRN_OSEACCES, ""},
        {"a rollback journal", FFolder.File("log.jnl"), std::nullopt, CAIRN_OSEACCES, ""},
        {"a restructure marker", FFolder.File("log.swp"), std::nullopt, CAIRN_OSEACCES, ""},
        {"the lock file", FFolder.File("cairn.lck"), std::nullopt, CAIRN_OSEACCES, ""},
        {"a missing folder", FOut.File("none/a.csv"), std::nullopt, CAIRN_OSENOENT, ""},
        {"a file another program holds", FOut.File("held.csv"), std::nullopt, CAIRN_OSEACCES, ""},
        {"a full disk", FOut.File("full.csv"), std::nullopt, CAIRN_WRITEERR, "",
         [this] { FFaults.FailNextWrite(ENOSPC); }},
    };
    for (const TCase& test : cases) {
        // Runs right before the export, so that the write made to fail is the export's first one
        // and not some earlier write.
        test.Arrange();
        FSettings.FileName = test.File;
        FSettings.Columns = test.Columns;
        const ECairnEngineError error = ExportError(*cursor, FSettings);
        EXPECT_EQ(error.ErrorCode(), test.Code) << test.Name << ": " << error.what();
        EXPECT_NE(std::string(error.what()).find(test.Text), std::string::npos) << test.Name << ": " << error.what();
        EXPECT_EQ(ReadWholeFile(data), dataBefore) << test.Name;
        EXPECT_EQ(ReadWholeFile(index), indexBefore) << test.Name;
        // A fault the export did not use up would otherwise hit the next case.
        FFaults.ClearFaults();
    }
    // The two column errors must be found before the target is created.
    EXPECT_FALSE(std::filesystem::exists(FOut.File("a.csv")));
    EXPECT_FALSE(std::filesystem::exists(FFolder.File("log.dbk")));
    EXPECT_FALSE(std::filesystem::exists(FFolder.File("log.bbk")));
    EXPECT_FALSE(std::filesystem::exists(FFolder.File("log.swp")));
    // The held file must be refused before it is cut to zero length, not after.
    EXPECT_EQ(ReadText(FOut.File("held.csv")), "kept");
    // The same cursor still reads both rows after all the failed exports.
    EXPECT_EQ(Scan(*cursor), (std::vector<std::string>{"one", "two"}));
    ::close(held);
}

TEST_F(CursorExportTest, ValueWithoutTextFailsNamingTheField)
{
    auto cursor = LogTable({{{1, 0, 0, 0}, "one", "f", 1, 2, "s", "t"}});
    Bytes record(cursor->RecordSize());
    // Only the time stamp is put into this record, so its host stays null and Scan below lists it
    // as an empty text.
    cursor->InitRecord(record);
    Put(*cursor, record, 2, Encoded(0.5, PutDouble));  // half a millisecond: no stored time stamp has it
    cursor->AppendRecord(record);

    FSettings.FileName = Target();
    const ECairnEngineError error = ExportError(*cursor, FSettings);
    EXPECT_EQ(error.ErrorCode(), CAIRN_EXPORTERROR);
    EXPECT_EQ(error.Message(), "Error exporting data value");
    EXPECT_EQ(error.FieldName(), "Timestamp");
    // Nothing reached the file: the first line still sat in the buffer.
    EXPECT_EQ(ReadText(Target()), "");
    EXPECT_EQ(Scan(*cursor), (std::vector<std::string>{"one", ""}));
}

}  // namespace
}  // namespace cairn::testing
