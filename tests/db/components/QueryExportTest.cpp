// The application's export through the query component: a target that is a
// file of a table, by any name, is refused and the table stays whole; a
// decimal separator equal to the delimiter is refused before a file is made.
#include "ComponentFixture.h"
#include "WriterRows.h"

#include "db/engine/core/CairnEngineError.h"

#include <unistd.h>

namespace cairn::testing {
namespace {

class QueryExport : public ComponentTest {
protected:
    std::uint16_t ExportError(const std::string& Clauses)
    {
        TCairnQuery Query;
        Query.SetDatabaseName(FFolder.Path());
        Query.SetSQL({"EXPORT TABLE harrowmark TO " + Clauses});
        return ErrorCodeOf([&] { Query.ExecSQL(); });
    }
};

TEST_F(QueryExport, TableFilesAndUnreadableSeparatorsAreRefused)
{
    CreateTable(LogDefinition());
    {
        auto Table = LogTable();
        Table->Open();
        for (std::int32_t Sequence = 0; Sequence < 5; ++Sequence) AppendWriterRow(*Table, {0, Sequence});
    }
    TTempFolder Outside;
    ASSERT_EQ(::link(FFolder.File("harrowmark.idx").c_str(), Outside.File("log.csv").c_str()), 0);
    const std::vector<std::uint8_t> Data = ReadWholeFile(FFolder.File("harrowmark.dat"));
    const std::vector<std::uint8_t> Index = ReadWholeFile(FFolder.File("harrowmark.idx"));
    for (const std::string& Target : {FFolder.File("harrowmark.dat"), FFolder.File("cairn.lck"), Outside.File("log.csv")})
        EXPECT_EQ(ExportError("\"" + Target + "\""), CAIRN_OSEACCES) << Target;
    EXPECT_EQ(ExportError("\"" + FFolder.File("x.csv") + "\" DECIMAL ','"), CAIRN_EXPORTERROR);
    EXPECT_FALSE(std::filesystem::exists(FFolder.File("x.csv")));
    EXPECT_EQ(ReadWholeFile(FFolder.File("harrowmark.dat")), Data);
    EXPECT_EQ(ReadWholeFile(FFolder.File("harrowmark.idx")), Index);
    auto Table = LogTable();
    Table->Open();
    const TWriterScan Scan = ScanWriterRows(*Table, 1);
    EXPECT_EQ(Scan.Fault, "");
    EXPECT_EQ(Scan.Rows, 5);
    Table->Close();
    const TRun Check = RunTool(CAIRN_CHECK_PATH, FFolder.File("harrowmark"));
    EXPECT_EQ(Check.Status, 0) << Check.Out;
}

}  // namespace
}  // namespace cairn::testing
