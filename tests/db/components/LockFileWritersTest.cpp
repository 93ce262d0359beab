// Writer processes on one shared log table while its lock file is deleted
// again and again, and writers of another user in a folder a group shares.
#include "ComponentFixture.h"
#include "WriterProcess.h"
#include "WriterRows.h"

#include <grp.h>
#include <sys/stat.h>

#include <iostream>
#include <memory>

namespace cairn::testing {
namespace {

using LockFileWriters = ComponentTest;

void ExpectEveryRowOnce(TCairnTable& Table, const std::vector<std::int32_t>& Rows)
{
    Table.Open();
    const TWriterScan Scan = ScanWriterRows(Table, static_cast<std::int32_t>(Rows.size()));
    EXPECT_EQ(Scan.Fault, "");
    EXPECT_EQ(Scan.RowsOf, Rows);
    Table.Close();
}

TEST_F(LockFileWriters, TwoWritersWhoseLockFileIsDeletedAgainAndAgainNeverWriteAtOnce)
{
    CreateTable(LogDefinition());
    constexpr int Writers = 2;
    constexpr int Rows = 1500;
    std::vector<std::unique_ptr<TWriterProcess>> Appenders;
    for (int Writer = 0; Writer < Writers; ++Writer)
        Appenders.push_back(std::make_unique<TWriterProcess>(std::vector<std::string>{
            CAIRN_ROW_WRITER_PATH, "persist", FFolder.Path(), std::to_string(Writer), std::to_string(Rows)}));
    // Delete the lock file whenever it is there, until both writers are done;
    // with one lock file given to each, their Posts would mix and the index
    // would not survive the check.
    std::vector<std::string> Reports(Writers);
    int Deletions = 0;
    for (bool Running = true; Running;) {
        Running = false;
        for (int Writer = 0; Writer < Writers; ++Writer)
            Running = Appenders[static_cast<std::size_t>(Writer)]->ReadSome(Reports[static_cast<std::size_t>(Writer)], 2) || Running;
        Deletions += std::filesystem::remove(FFolder.File("cairn.lck")) ? 1 : 0;
    }
    for (int Writer = 0; Writer < Writers; ++Writer) {
        const int Status = Appenders[static_cast<std::size_t>(Writer)]->Wait();
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "writer " << Writer << ", status " << Status;
        EXPECT_EQ(ReportedSequences(Reports[static_cast<std::size_t>(Writer)]).size(), static_cast<std::size_t>(Rows));
    }
    EXPECT_GT(Deletions, 10);
    auto Table = LogTable();
    ExpectEveryRowOnce(*Table, std::vector<std::int32_t>(Writers, Rows));
    const TRun Check = RunTool(CAIRN_CHECK_PATH, FFolder.File("harrowmark"));
    EXPECT_EQ(Check.Status, 0) << Check.Out;
    std::cout << Deletions << " deletions of the lock file while " << Writers << " writers appended " << Rows
              << " rows each\n";
}

// A writer run by user 65534 through setpriv, in the given groups.
std::vector<std::string> WriterAsNobody(const std::string& Groups, const std::string& Folder, int Writer, int Rows)
{
    return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", Groups, "--", CAIRN_ROW_WRITER_PATH,
            "write", Folder, std::to_string(Writer), std::to_string(Rows)};
}

TEST_F(LockFileWriters, AFolderSharedByAGroupKeepsWorkingThroughItsGroupPermission)
{
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv to run a writer as another user";
    constexpr gid_t Group = 65533;
    ASSERT_EQ(::chown(FFolder.Path().c_str(), 0, Group), 0);
    ASSERT_EQ(::chmod(FFolder.Path().c_str(), 02770), 0);
    const mode_t Old = ::umask(002);  // a group's folder: the group may write what its members make
    CreateTable(LogDefinition());
    {
        auto Table = LogTable();
        Table->Open();  // makes the lock file
        Table->Close();
    }
    struct stat Lock {};
    ASSERT_EQ(::stat(FFolder.File("cairn.lck").c_str(), &Lock), 0);
    EXPECT_EQ(Lock.st_mode & 0777, 0664u);
    EXPECT_EQ(Lock.st_gid, Group);
    TWriterProcess Member(WriterAsNobody("--groups=" + std::to_string(Group), FFolder.Path(), 0, 5));
    const std::string Written = Member.ReadToEnd();
    const int MemberStatus = Member.Wait();
    TWriterProcess Stranger(WriterAsNobody("--clear-groups", FFolder.Path(), 1, 5));
    const std::string Refused = Stranger.ReadToEnd();
    const int StrangerStatus = Stranger.Wait();
    ::umask(Old);
    EXPECT_TRUE(WIFEXITED(MemberStatus) && WEXITSTATUS(MemberStatus) == 0) << MemberStatus;
    EXPECT_EQ(ReportedSequences(Written).size(), 5u);
    EXPECT_TRUE(WIFEXITED(StrangerStatus) && WEXITSTATUS(StrangerStatus) == 2) << StrangerStatus;
    EXPECT_EQ(Refused, "");
    auto Table = LogTable();
    ExpectEveryRowOnce(*Table, {5});
}

}  // namespace
}  // namespace cairn::testing
