// cairn-check beside a program that is using the table: a sound table being
// appended to is never reported damaged, and a damaged lock file is reported
// and rebuilt by the repair once no program holds it.
#include "ComponentFixture.h"
#include "WriterProcess.h"
#include "WriterRows.h"

#include <fstream>
#include <iostream>

namespace cairn::testing {
namespace {

using LiveCheck = ComponentTest;

// Waits until the writer has reported at least Rows Posts; false when it ended first.
bool WaitForRows(TWriterProcess& Writer, std::string& Reports, std::size_t Rows)
{
    while (ReportedSequences(Reports).size() < Rows) {
        if (!Writer.ReadSome(Reports, 1000))
            return false;
    }
    return true;
}

TEST_F(LiveCheck, ChecksOfATableBeingAppendedToFindNothingAndKeepTheWriterGoing)
{
    CreateTable(LogDefinition());
    {
        TWriterProcess Filler({CAIRN_ROW_WRITER_PATH, "write", FFolder.Path(), "1", "3000"});
        Filler.ReadToEnd();
        ASSERT_EQ(Filler.Wait(), 0);
    }
    TWriterProcess Writer({CAIRN_ROW_WRITER_PATH, "write", FFolder.Path(), "0", "0"});
    std::string Reports;
    ASSERT_TRUE(WaitForRows(Writer, Reports, 10));
    constexpr int Checks = 20;
    int Findings = 0;
    for (int Check = 0; Check < Checks; ++Check) {
        const std::size_t Before = ReportedSequences(Reports).size();
        const TRun Run = RunTool(CAIRN_CHECK_PATH, FFolder.File("harrowmark"));
        Findings += Run.Status != 0 || !Run.Out.empty();
        EXPECT_EQ(Run.Status, 0) << "check " << Check << ": " << Run.Out;
        // The writer went on while the check ran, or right after it.
        ASSERT_TRUE(WaitForRows(Writer, Reports, Before + 1)) << "check " << Check;
    }
    Writer.Kill();
    Writer.Wait();
    EXPECT_EQ(Findings, 0);
    std::cout << Checks << " checks while " << ReportedSequences(Reports).size() << " rows were appended\n";
}

TEST_F(LiveCheck, ADamagedLockFileIsReportedAndRebuiltOnceNoProgramHoldsIt)
{
    const std::vector<std::string> Damages = {"garbage\n", std::string("\1\0\0", 3), ""};
    CreateTable(LogDefinition());
    for (const std::string& Damage : Damages) {
        // This process lets go of the folder, as a program that has ended.
        DefaultSession().FreeUnusedTemporary(FFolder.Path());
        TWriterProcess Writer({CAIRN_ROW_WRITER_PATH, "write", FFolder.Path(), "0", "0"});
        std::string Reports;
        ASSERT_TRUE(WaitForRows(Writer, Reports, 3));
        // Written over in place, as another user could once do.
        std::ofstream(FFolder.File("cairn.lck"), std::ios::binary | std::ios::trunc) << Damage;
        const std::string Named = "Lock file " + FFolder.File("cairn.lck") + " is damaged";
        TRun Run = RunTool(CAIRN_CHECK_PATH, FFolder.File("harrowmark"));
        EXPECT_EQ(Run.Status, 1) << Run.Out;
        EXPECT_NE(Run.Out.find(Named), std::string::npos) << Run.Out;
        auto Table = LogTable();
        EXPECT_NE(ErrorText([&] { Table->Open(); }).find(FFolder.File("cairn.lck")), std::string::npos);
        // A program still has the folder open: the repair refuses.
        Run = RunTool(CAIRN_CHECK_PATH, "--repair " + FFolder.File("harrowmark"));
        EXPECT_EQ(Run.Status, 2) << Run.Out;
        EXPECT_NE(Run.Out.find("a program has the folder open"), std::string::npos) << Run.Out;
        Writer.Kill();
        Writer.Wait();
        Run = RunTool(CAIRN_CHECK_PATH, "--repair " + FFolder.File("harrowmark"));
        EXPECT_EQ(Run.Status, 0) << Run.Out;
        EXPECT_NE(Run.Out.find("Lock file " + FFolder.File("cairn.lck") + " rebuilt"), std::string::npos) << Run.Out;
        Table->Open();
        AppendRow(*Table, "after");
        Table->Close();
    }
}

}  // namespace
}  // namespace cairn::testing
