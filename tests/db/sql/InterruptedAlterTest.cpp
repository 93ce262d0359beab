// A restructure asked to stop between records: the table stays as it was
// and the temporary table goes. Through the session's interrupt request, and
// through cairn-sql given SIGINT or SIGTERM while it runs.

#include "TableStatementSupport.h"
#include "ToolProcess.h"

#include "db/engine/core/Interrupted.h"

#include <csignal>
#include <fstream>
#include <spawn.h>
#include <sys/inotify.h>
#include <unistd.h>

// Breaks off an ALTER TABLE partway and compares the file listing, the rows and the result of
// Check with the state before. One test counts calls to the session's callback in this process;
// the other spawns cairn-sql and signals it. Both repeat on one table, so each round relies on the
// one before having changed nothing.
extern char** environ;

namespace cairn::test {
namespace {

using Strings = std::vector<std::string>;

class InterruptedAlterTest : public TableStatementTest {
protected:
    void SetUp() override
    {
        TableStatementTest::SetUp();
        Run("CREATE TABLE t (Id AUTOINC, Host VARCHAR(20), Rtt INTEGER)");
    }

    // Hosts repeat after 97 rows (row 97 is host0 again), so in a larger fill a key on Host needs
    // Id behind it to be unique.
    void Fill(int Rows)
    {
        auto cursor = Open("t");
        std::vector<std::uint8_t> row(cursor->RecordSize());
        for (int i = 0; i < Rows; ++i) {
            cursor->InitRecord(row);
            const std::string host = "host" + std::to_string(i % 97);
            cursor->RecordFormat().PutField(2, row, {reinterpret_cast<const std::uint8_t*>(host.data()), host.size()});
            cursor->AppendRecord(row);
        }
    }
};

TEST_F(InterruptedAlterTest, AnInterruptRequestAbandonsEitherRebuild)
{
    Fill(50);
    const auto before = AllRows("t");
    for (const char* alter : {"ALTER TABLE t ADD x INTEGER", "ALTER TABLE t ADD PRIMARY KEY (Host, Id)"}) {
        SCOPED_TRACE(alter);
        int asked = 0;
        // True on the 20th call only; a count still at 20 afterwards shows that nothing asked
        // again once told to stop.
        FSession->FInterruptRequested = [&] { return ++asked == 20; };
        EXPECT_THROW(Run(alter), EInterrupted);
        EXPECT_EQ(asked, 20);
        // The callback refers to asked, which ends with this round.
        FSession->FInterruptRequested = nullptr;
        EXPECT_EQ(Files(), (Strings{"t.dat", "t.idx"}));
        EXPECT_EQ(AllRows("t"), before);
        EXPECT_EQ(Check("t").first, 0) << Check("t").second;
    }
}

// cairn-sql is signalled once the temporary table appears: it ends by that
// signal (the shell's 130 and 143) and leaves the folder as it was.
TEST_F(InterruptedAlterTest, CairnSqlStopsCleanlyOnSigintAndSigterm)
{
    Fill(40000);
    const auto before = AllRows("t");
    const std::string script = FFolder.File("x.sql");
    // The second statement is a probe: files of a table named later would show that the script ran
    // on after the signal.
    std::ofstream(script) << "ALTER TABLE t ADD x INTEGER;\nCREATE TABLE later (a INTEGER);\n";
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // Watching starts before the tool does, or the temporary table could be made unseen.
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, FFolder.Path().c_str(), IN_CREATE), 0);
        const std::string tool = CAIRN_SQL_PATH;
        const std::string folder = FFolder.Path();
        char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(folder.c_str()),
                        const_cast<char*>(script.c_str()), nullptr};
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, tool.c_str(), nullptr, nullptr, argv, environ), 0);
        ASSERT_NO_FATAL_FAILURE(WaitForTemporaryTable(watch, "t", {"cairn.lck"}));
        ASSERT_EQ(kill(child, signal), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(watch);
        // Death by the signal itself is required; a tool that caught it and exited with 130 would
        // fail here.
        ASSERT_TRUE(WIFSIGNALED(status)) << "ended with " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(Files(), (Strings{"t.dat", "t.idx", "x.sql"}));
        EXPECT_EQ(AllRows("t"), before);
        EXPECT_EQ(Check("t").first, 0) << Check("t").second;
    }
}

}  // namespace
}  // namespace cairn::test
