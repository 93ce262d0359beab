// The table read lock taken by an operation of the table component goes
// with that operation: after each of them, an append of another process
// goes through at once while the table stays open here. And an export lets
// another process's writer post rows while it runs, and writes each row it
// holds whole and once.
#include "ComponentFixture.h"
#include "WriterProcess.h"
#include "WriterRows.h"

#include "db/engine/cursor/DataCursor.h"

#include <chrono>
#include <fstream>
#include <sstream>

namespace cairn::testing {
namespace {

constexpr std::uint16_t PictureField = 9;
// Far below the writer's own lock retries (about 100 s): a lock left held
// here shows as a writer still waiting when this runs out.
constexpr auto WriterBound = std::chrono::seconds(30);

using Clock = std::chrono::steady_clock;

class ReadLockRelease : public ComponentTest {
protected:
    // The log table with a BLOB column, its first row holding a value.
    void CreateTableWithPicture()
    {
        TTableDefinition Definition = LogDefinition();
        Definition.Fields.push_back(test::MakeField(PictureField, "Picture", TypeBlob));
        CreateTable(Definition);
        TCairnDatabase& Database = DefaultSession().OpenDatabase(FFolder.Path());
        {
            TDataCursor Cursor(Database.DataDirectory());
            Cursor.SetTableName("harrowmark");
            Cursor.OpenCursor();
            for (std::int32_t Sequence = 0; Sequence < 3; ++Sequence) {
                std::vector<std::uint8_t> Record(Cursor.RecordSize());
                Cursor.InitRecord(Record);
                const std::string Host = WriterHost({0, Sequence});
                Cursor.RecordFormat().PutField(3, Record, {reinterpret_cast<const std::uint8_t*>(Host.data()), Host.size()});
                if (Sequence == 0)
                    Cursor.PutBlob(Cursor.OpenBlob(Record, PictureField, TBlobOpenMode::ReadWrite),
                                   std::vector<std::uint8_t>(5000, 7));
                Cursor.AppendRecord(Record);
            }
        }
        DefaultSession().CloseDatabase(Database);
    }

    // Starts a writer process that appends Count rows as Writer (0: until
    // killed).
    std::unique_ptr<TWriterProcess> StartWriter(std::int32_t Writer, std::int32_t Count = 1)
    {
        return std::make_unique<TWriterProcess>(std::vector<std::string>{
            CAIRN_ROW_WRITER_PATH, "write", FFolder.Path(), std::to_string(Writer), std::to_string(Count)});
    }

    // Waits, at most until Deadline, for the writer to report Rows rows in
    // all; the reports so far.
    static std::size_t WaitForRows(TWriterProcess& Writer, std::string& Reports, std::size_t Rows,
                                   Clock::time_point Deadline)
    {
        while (ReportedSequences(Reports).size() < Rows && Clock::now() < Deadline)
            if (!Writer.ReadSome(Reports, 100)) break;
        return ReportedSequences(Reports).size();
    }

    // A writer appends one row and ends, while the table stays open here.
    void ExpectAnotherProcessAppendsAtOnce(std::int32_t Writer, const std::string& Case)
    {
        auto Appender = StartWriter(Writer);
        std::string Reports;
        EXPECT_EQ(WaitForRows(*Appender, Reports, 1, Clock::now() + WriterBound), 1u)
            << Case << ": the other process's append is still waiting";
        Appender->Kill();
    }
};

TEST_F(ReadLockRelease, EveryOperationGivesTheReadLockBackForTheOtherProcessesWriters)
{
    CreateTableWithPicture();
    auto Table = LogTable();
    auto Other = LogTable();
    Table->Open();
    Other->Open();
    const std::string Export = FFolder.File("out.csv");
    struct TCase {
        const char* Name;
        std::function<void()> Run;
    } Cases[] = {
        {"edit, then cancel", [&] { Table->First(); Table->Edit(); Table->Cancel(); }},
        {"edit, then post",
         [&] {
             Table->First();
             Table->Edit();
             Table->FieldByName("Status").SetAsString("edited");
             Table->Post();
         }},
        {"record locked, then unlocked",
         [&] {
             Table->First();
             Table->Handle()->LockRecord(0);
             Table->Handle()->UnlockRecord(0);
         }},
        {"export",
         [&] {
             TCairnQuery Query;
             Query.SetDatabaseName(FFolder.Path());
             Query.SetSQL({"EXPORT TABLE harrowmark TO \"" + Export + "\" WITH HEADERS"});
             Query.ExecSQL();
         }},
        {"BLOB value loaded",
         [&] {
             Table->First();
             TDataCursor& Cursor = *Table->Handle();
             std::vector<std::uint8_t> Record(Cursor.RecordSize());
             ASSERT_EQ(Cursor.GetCurrentRecord(Record), ReadOK);
             EXPECT_EQ(Cursor.ReadBlob(Record, PictureField), std::vector<std::uint8_t>(5000, 7));
         }},
        {"edit refused in the middle: the row changed since it was shown",
         [&] {
             Table->First();
             Other->First();
             Other->Edit();
             Other->FieldByName("Status").SetAsString("other");
             Other->Post();
             try {
                 Table->Edit();
                 ADD_FAILURE() << "an edit of a changed row went through";
             } catch (const ECairnEngineError& Error) {
                 EXPECT_EQ(Error.ErrorCode(), CAIRN_KEYORRECDELETED);
             }
             Table->Cancel();
         }},
    };
    std::int32_t Writer = 1;
    for (const TCase& Case : Cases) {
        Case.Run();
        ExpectAnotherProcessAppendsAtOnce(Writer++, Case.Name);
    }
    Table->Close();
    Other->Close();
    const TRun Check = RunTool(CAIRN_CHECK_PATH, FFolder.File("harrowmark"));
    EXPECT_EQ(Check.Status, 0) << Check.Out;
}

// The export's lines: each row's fields, the header left out.
std::vector<std::vector<std::string>> ExportedRows(const std::string& File)
{
    std::ifstream In(File, std::ios::binary);
    std::vector<std::vector<std::string>> Rows;
    std::string Line;
    std::getline(In, Line);
    while (std::getline(In, Line)) {
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        std::vector<std::string> Fields(1);
        for (const char C : Line) {
            if (C == ',') Fields.emplace_back();
            else if (C != '"') Fields.back() += C;
        }
        Rows.push_back(std::move(Fields));
    }
    return Rows;
}

TEST_F(ReadLockRelease, AWriterPostsWhileAnExportRunsAndTheExportHoldsEachRowWholeAndOnce)
{
    CreateTable(LogDefinition());
    constexpr std::int32_t RowsAtStart = 6000;
    {
        auto Table = LogTable();
        Table->Open();
        for (std::int32_t Sequence = 0; Sequence < RowsAtStart; ++Sequence) AppendWriterRow(*Table, {0, Sequence});
    }
    auto Appender = StartWriter(1, 0);
    std::string Reports;
    ASSERT_GE(WaitForRows(*Appender, Reports, 1, Clock::now() + WriterBound), 1u);

    // While the export runs, the writer posts rows: its Post is never kept
    // waiting for the export's length.
    std::size_t DuringExport = 0;
    bool Waited = false;
    TCairnQuery Query;
    Query.SetDatabaseName(FFolder.Path());
    const std::string File = FFolder.File("out.csv");
    Query.SetSQL({"EXPORT TABLE harrowmark TO \"" + File + "\" WITH HEADERS"});
    Query.OnQueryProgress = [&](TCairnQuery&, int Percent) {
        if (Waited || Percent >= 100) return;
        Waited = true;
        const std::size_t Before = ReportedSequences(Reports).size();
        DuringExport = WaitForRows(*Appender, Reports, Before + 20, Clock::now() + WriterBound) - Before;
    };
    Query.ExecSQL();
    EXPECT_TRUE(Waited);
    EXPECT_GE(DuringExport, 20u) << "the writer was kept waiting while the export ran";
    Appender->Kill();
    Appender->Wait();

    // Every row there at the start, then the writer's rows in its order from
    // its first: each whole (its columns agree with its host), none twice.
    const auto Rows = ExportedRows(File);
    ASSERT_GE(Rows.size(), static_cast<std::size_t>(RowsAtStart) + DuringExport);
    std::vector<std::int32_t> Next(2, 0);
    for (std::size_t I = 0; I < Rows.size(); ++I) {
        const std::vector<std::string>& Fields = Rows[I];
        ASSERT_EQ(Fields.size(), 8u) << "line " << I + 2;
        TWriterRow Row;
        ASSERT_EQ(std::sscanf(Fields[2].c_str(), "w%d-%d", &Row.Writer, &Row.Sequence), 2) << Fields[2];
        ASSERT_TRUE(Row.Writer == 0 || Row.Writer == 1) << Fields[2];
        EXPECT_EQ(Fields[0], std::to_string(I + 1));
        EXPECT_EQ(Row.Sequence, Next[static_cast<std::size_t>(Row.Writer)]++) << Fields[2];
        EXPECT_EQ(Fields[3], WriterAddress(Row));
        EXPECT_EQ(Fields[4], std::to_string(Row.Writer));
        EXPECT_EQ(Fields[5], std::to_string(WriterBytes(Row)));
        EXPECT_EQ(Fields[6], std::to_string(Row.Sequence));
    }
    EXPECT_EQ(Next[0], RowsAtStart);
    const TRun Check = RunTool(CAIRN_CHECK_PATH, FFolder.File("harrowmark"));
    EXPECT_EQ(Check.Status, 0) << Check.Out;
}

}  // namespace
}  // namespace cairn::testing
