// Four writer processes appending to one shared log table while a fifth
// scans it over and over: no row lost, repeated or mixed, the Ids without a
// gap, every scan a sound prefix of each writer's rows, the table clean for
// the integrity check. CAIRN_SHARED_ROWS sets each writer's rows (25000 for
// the full run; fewer by default, the sanitized build being slow).
#include "ComponentFixture.h"
#include "WriterProcess.h"
#include "WriterRows.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>

namespace cairn::testing {
namespace {

using SharedAppend = ComponentTest;

TEST_F(SharedAppend, FourWritersAndAScannerLoseRepeatAndMixNothing)
{
    CreateTable(LogDefinition());
    constexpr int Writers = 4;
    const char* Setting = std::getenv("CAIRN_SHARED_ROWS");
    const int Rows = Setting != nullptr ? std::atoi(Setting) : 1500;
    TWriterProcess Scanner({CAIRN_ROW_WRITER_PATH, "scan", FFolder.Path(), std::to_string(Writers)});
    // The writers start once the scanner has scanned: it then scans while
    // they write, however slowly it came up.
    std::string Output;
    while (Output.find('\n') == std::string::npos && Scanner.ReadSome(Output, -1)) {
    }
    ASSERT_EQ(Output, "scanning\n");
    std::vector<std::unique_ptr<TWriterProcess>> Appenders;
    for (int Writer = 0; Writer < Writers; ++Writer)
        Appenders.push_back(std::make_unique<TWriterProcess>(std::vector<std::string>{
            CAIRN_ROW_WRITER_PATH, "write", FFolder.Path(), std::to_string(Writer), std::to_string(Rows)}));
    std::vector<std::string> Reports(Writers);
    for (int Writer = 0; Writer < Writers; ++Writer) {
        TWriterProcess& Appender = *Appenders[static_cast<std::size_t>(Writer)];
        Reports[static_cast<std::size_t>(Writer)] = Appender.ReadToEnd();
        const int Status = Appender.Wait();
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "writer " << Writer << ", status " << Status;
        EXPECT_EQ(ReportedSequences(Reports[static_cast<std::size_t>(Writer)]).size(), static_cast<std::size_t>(Rows));
    }
    Scanner.CloseInput();
    std::istringstream Summary(Scanner.ReadToEnd());
    const int Status = Scanner.Wait();
    ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "scanner status " << Status;
    std::int64_t Scans = 0;
    std::int64_t Most = 0;
    Summary >> Scans >> Most;
    EXPECT_GE(Scans, 2);
    EXPECT_EQ(Most, std::int64_t{Writers} * Rows);

    auto Table = LogTable();
    Table->Open();
    const TWriterScan Scan = ScanWriterRows(*Table, Writers);
    EXPECT_EQ(Scan.Fault, "");
    EXPECT_EQ(Scan.RowsOf, std::vector<std::int32_t>(Writers, Rows));
    Table->Close();
    const TRun Check = RunTool(CAIRN_CHECK_PATH, FFolder.File("harrowmark"));
    EXPECT_EQ(Check.Status, 0) << Check.Out;
    std::cout << Scans << " scans while " << Writers << " writers appended " << Rows << " rows each\n";
}

}  // namespace
}  // namespace cairn::testing
