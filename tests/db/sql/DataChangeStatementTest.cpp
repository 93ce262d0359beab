// INSERT, UPDATE and DELETE on a generated log table: rows affected, the
// rows as a cursor reads them back, a clean cairn-check, and the same with
// another process appending meanwhile; and the same inside START
// TRANSACTION ... COMMIT or ROLLBACK.
#include "QuerySupport.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>

namespace cairn::test {
namespace {

using TTextRows = std::vector<std::vector<std::string>>;

// Change works in this process through FDirectory, while StartSql puts a second process on the
// same folder, so a test can set the two against each other.
class DataChangeTest : public QueryTest {
protected:
    // Runs one statement; its rows affected, also when it fails (then Error tells why).
    std::uint32_t Change(const std::string& Sql, std::string* Error = nullptr)
    {
        // Declared outside the try block because FRowsAffected is read after a failed execution
        // too: a statement that stops at its third row still reports the two it finished.
        TQueryStatement statement(*FDirectory);
        try {
            statement.PrepareStatement(Sql, 1, 1);
            statement.ExecuteStatement();
        } catch (const ECairnEngineError& error) {
            // Without an Error to fill, a failure goes on to the test and fails it there. With
            // one, the text is written on failure and left alone on success, so a string used
            // twice must be cleared in between.
            if (Error == nullptr) throw;
            *Error = error.what();
        }
        return statement.FRowsAffected;
    }

    // cairn-sql on the folder in a process of its own, its standard output
    // thrown away; the process id.
    template <class... T>
    pid_t StartSql(const T*... Arguments)
    {
        // A failed fork returns -1 to the caller, which has to test for it before waiting on the
        // id. The caller also has to collect the process with waitpid.
        const pid_t process = fork();
        if (process == 0) {
            const std::string tool = CAIRN_SQL_PATH;
            const std::string folder = FFolder.Path();
            // Descriptor 2 is not redirected, so error messages of the tool still reach the test's
            // log.
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, 1);
            ::execl(tool.c_str(), tool.c_str(), folder.c_str(), Arguments..., static_cast<char*>(nullptr));
            // Reached when execl fails. _exit leaves without running the exit handlers or flushing
            // the buffers copied from the test process, and 127 shows up as a failed writer in the
            // caller's status check.
            _exit(127);
        }
        return process;
    }

    void ExpectCheckClean()
    {
        const auto [status, output] = Check();
        EXPECT_EQ(status, 0) << output;
    }
};

TEST_F(DataChangeTest, InsertValuesFillsNamedColumnsAndDefaults)
{
    // The second row checks precedence in a value: -5 + 2 * 3 is stored as 1. Its date without a
    // time reads back as midnight.
    EXPECT_EQ(Change("INSERT INTO harrowmark (Host, MsRoundTripTime, Status, \"Timestamp\") VALUES "
                     "('a', 10, 'Echo', '2026-01-02 22:00:01'), ('b', -5 + 2 * 3, 'Timeout', '2026-01-03'), "
                     "('c', NULL, NULL, NULL)"),
              3u);
    EXPECT_EQ(Query("SELECT Id, Host, MsRoundTripTime, Status, \"Timestamp\" FROM harrowmark"),
              (TTextRows{{"1", "a", "10", "Echo", "2026-01-02 22:00:01"},
                         {"2", "b", "1", "Timeout", "2026-01-03 00:00"},
                         {"3", "c", "<null>", "<null>", "<null>"}}));
    // Without a column list: every column in order; the timestamp's default fills nothing given as NULL.
    EXPECT_EQ(Change("INSERT INTO harrowmark VALUES (NULL, '2026-01-04 01:02:03.5', 'd', '10.0.0.1', 7, 64, 'Echo', '10.0.0.2')"), 1u);
    // The NULL in first place stands for Id, which still reads back as 4, the next number after
    // the three rows above.
    EXPECT_EQ(Query("SELECT Id, \"Timestamp\", FromIpAddress, BytesReceived FROM harrowmark WHERE Host = 'd'"),
              (TTextRows{{"4", "2026-01-04 01:02:03.5", "10.0.0.1", "64"}}));
    // Here the timestamp column is left out rather than given as NULL, so its default applies; row
    // 'c' above named it with NULL and stayed null.
    EXPECT_EQ(Change("INSERT INTO harrowmark (Host) VALUES ('e')"), 1u);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM harrowmark WHERE Host = 'e' AND \"Timestamp\" IS NOT NULL"), (TTextRows{{"1"}}));
    ExpectCheckClean();
}

TEST_F(DataChangeTest, UpdateAndDeleteChangeExactlyTheMatchingRows)
{
    Fill();
    // The map is a model of the table, changed by the same rules as the SQL below. Its key order
    // is the RecordID order in which the final query is expected to return the rows.
    std::map<std::int32_t, TLogRow> expected;
    for (const TLogRow& row : FRows) expected[row.RecordID] = row;
    std::uint32_t updated = 0;
    for (auto& [id, row] : expected)
        if (row.Host == "h2" && row.RoundTrip && *row.RoundTrip > 250) {
            // A round trip of 251 becomes 1, while 250 does not match. Rows without a round trip
            // are skipped, as a comparison with NULL is not true in SQL.
            row.RoundTrip = *row.RoundTrip - 250;
            row.Status = "Slow";
            ++updated;
        }
    EXPECT_EQ(Change("UPDATE harrowmark SET MsRoundTripTime = MsRoundTripTime - 250, Status = 'Slow' "
                     "WHERE Host = 'h2' AND MsRoundTripTime > 250"),
              updated);
    std::uint32_t deleted = 0;
    // This has to follow the update in the model as it does in the table: a 'Timeout' row of h2
    // with 300 has become 'Slow' with 50 by now and survives. erase already returns the next
    // position, so the iterator advances by hand only when the row stays.
    for (auto it = expected.begin(); it != expected.end();)
        if (it->second.Status == "Timeout" || !it->second.RoundTrip) {
            it = expected.erase(it);
            ++deleted;
        } else {
            ++it;
        }
    EXPECT_EQ(Change("DELETE FROM harrowmark WHERE Status = 'Timeout' OR MsRoundTripTime IS NULL"), deleted);
    TTextRows rows;
    // RoundTrip can be read without a test here, since the loop above erased the rows that have
    // none.
    for (const auto& [id, row] : expected)
        rows.push_back({std::to_string(id), row.Host, std::to_string(*row.RoundTrip), row.Status});
    EXPECT_EQ(Query("SELECT RecordID, Host, MsRoundTripTime, Status FROM harrowmark"), rows);
    ExpectCheckClean();
    EXPECT_EQ(Change("DELETE FROM harrowmark"), expected.size());
    EXPECT_EQ(Query("SELECT COUNT(*) FROM harrowmark"), (TTextRows{{"0"}}));
    ExpectCheckClean();
}

TEST_F(DataChangeTest, InsertSelectCopiesFromAnotherTableAndFromItself)
{
    Fill(100);
    // The key names RecordID although the column list does not declare it. The columns given are
    // Host, Rtt and Seen, in that order.
    Run("CREATE TABLE slow (Host VARCHAR(30), Rtt INTEGER, Seen TIMESTAMP, PRIMARY KEY (RecordID))");
    int slow = 0;
    for (const TLogRow& row : FRows) slow += row.RoundTrip && *row.RoundTrip >= 400 ? 1 : 0;
    // Selected columns pair with the named ones by position, not by name, so the timestamp goes to
    // Seen although Seen is the last column of the table.
    EXPECT_EQ(Change("INSERT INTO slow (Seen, Host, Rtt) SELECT \"Timestamp\", Host, MsRoundTripTime FROM harrowmark "
                     "WHERE MsRoundTripTime >= 400"),
              static_cast<std::uint32_t>(slow));
    // The minimum shows that the round trips landed in Rtt. The generated rows must include at
    // least one of 400 or more, as MIN over no rows is NULL and not "True".
    EXPECT_EQ(Query("SELECT COUNT(*), MIN(Rtt) >= 400 FROM slow"), (TTextRows{{std::to_string(slow), "True"}}));
    // From the table it fills: only the rows it had before.
    EXPECT_EQ(Change("INSERT INTO slow SELECT Host, Rtt + 1, Seen FROM slow"), static_cast<std::uint32_t>(slow));
    // Exactly twice the count: a statement that also read the rows it was adding would go past it.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM slow"), (TTextRows{{std::to_string(2 * slow)}}));
    ExpectCheckClean();
    const auto [status, output] = Check("slow");
    EXPECT_EQ(status, 0) << output;
}

TEST_F(DataChangeTest, AFailureInTheMiddleKeepsTheRowsDoneAndSaysHowMany)
{
    std::string error;
    // The third text has 36 characters and stops the statement. The two rows before it stay, and
    // the fourth is not inserted although it would fit.
    EXPECT_EQ(Change("INSERT INTO harrowmark (Host, MsRoundTripTime) VALUES ('a', 1), ('b', 2), "
                     "('a name longer than thirty characters', 3), ('d', 4)",
                     &error),
              2u);
    // Column 76 is the opening quote of the refused text, so the position points at the value and
    // not at the start of its row or of the statement.
    EXPECT_EQ(error, "Cairn Engine Error # 11950 SQL execution error - 'a name longer than thirty characters' is not a "
                     "valid value for column Host at line 1, column 76 in INSERT SQL statement");
    EXPECT_EQ(Query("SELECT Host FROM harrowmark"), (TTextRows{{"a"}, {"b"}}));
    // A whole number column refuses a fraction (3 / 2); the row before stays changed.
    error.clear();
    // The first row gives 3 / 1 = 3 and is stored. The second gives 3 / 2 = 1.5, is refused and
    // keeps its 2. Column 41 is where the assigned expression begins.
    EXPECT_EQ(Change("UPDATE harrowmark SET MsRoundTripTime = 3 / MsRoundTripTime", &error), 1u);
    EXPECT_EQ(error, "Cairn Engine Error # 11950 SQL execution error - '1.5' is not a valid value for column "
                     "MsRoundTripTime at line 1, column 41 in UPDATE SQL statement");
    EXPECT_EQ(Query("SELECT MsRoundTripTime FROM harrowmark"), (TTextRows{{"3"}, {"2"}}));
    ExpectCheckClean();
}

TEST_F(DataChangeTest, BadStatementsChangeNothing)
{
    Fill(10);
    // These fail with 11949, a parsing error, where a value refused during execution gives 11950.
    // Positions count from 1 and may lie just past the end: the last statement has 44 characters
    // and its missing expression is reported at column 45.
    const std::pair<const char*, const char*> cases[] = {
        {"INSERT INTO harrowmark (Host) VALUES ('a', 1)",
         "Cairn Engine Error # 11949 SQL parsing error - Expected 1 values but found 2 in INSERT SQL statement at line 1, column 39"},
        {"INSERT INTO harrowmark (Hots) VALUES ('a')",
         "Cairn Engine Error # 11949 SQL parsing error - Column Hots not found in INSERT SQL statement at line 1, column 25"},
        {"INSERT INTO harrowmark (Host) VALUES (Status)",
         "Cairn Engine Error # 11949 SQL parsing error - Column references are not allowed in VALUES in INSERT SQL statement at line 1, column 39"},
        {"INSERT INTO harrowmark (RecordID) VALUES (1)",
         "Cairn Engine Error # 11949 SQL parsing error - Column RecordID cannot be written in INSERT SQL statement at line 1, column 25"},
        {"INSERT harrowmark VALUES (1)",
         "Cairn Engine Error # 11949 SQL parsing error - Expected INTO but instead found harrowmark in INSERT SQL statement at line 1, column 8"},
        {"UPDATE harrowmark SET Host = 'x' WHERE SUM(Id) > 1",
         "Cairn Engine Error # 11949 SQL parsing error - Aggregate functions are not allowed in WHERE in UPDATE SQL statement at line 1, column 40"},
        {"UPDATE harrowmark SET Host = 'x' WHERE Id",
         "Cairn Engine Error # 11949 SQL parsing error - WHERE needs a condition in UPDATE SQL statement at line 1, column 40"},
        {"DELETE harrowmark",
         "Cairn Engine Error # 11949 SQL parsing error - Expected FROM but instead found harrowmark in DELETE SQL statement at line 1, column 8"},
        {"DELETE FROM harrowmark WHERE Host = 'h1' AND",
         "Cairn Engine Error # 11949 SQL parsing error - Missing expression in DELETE SQL statement at line 1, column 45"},
    };
    for (const auto& [sql, message] : cases) {
        std::string error;
        EXPECT_EQ(Change(sql, &error), 0u) << sql;
        EXPECT_EQ(error, message) << sql;
    }
    // One count covers the three kinds of statement: an inserted row would make it 11, while a
    // deleted row or one updated to 'x' would make it less than 10.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM harrowmark WHERE Host <> 'x'"), (TTextRows{{"10"}}));
}

// Another process appends rows through cairn-sql while this one updates
// and deletes; afterwards every row is accounted for and the table checks clean.
TEST_F(DataChangeTest, ChangesWhileAnotherProcessAppends)
{
    Fill(300);
    constexpr int Appended = 150;
    const std::string script = FFolder.File("append.sql");
    {
        // The inner block closes the stream before the writer starts, so that process finds the
        // whole script on disk.
        std::ofstream out(script);
        for (int i = 0; i < Appended; ++i)
            out << "INSERT INTO harrowmark (Host, MsRoundTripTime, Status) VALUES ('w', " << i << ", 'Echo');\n";
    }
    const pid_t writer = StartSql(script.c_str());
    ASSERT_GE(writer, 0);
    std::uint32_t deleted = 0;
    int rounds = 0;
    int status = 0;
    bool done = false;
    // Keep changing until the writer is done, and at least a few rounds.
    while (!done || rounds < 3) {
        // Leaving out host 'w' keeps the writer's round trips at 0 to 149, which the minimum and
        // maximum at the end rely on.
        Change("UPDATE harrowmark SET MsRoundTripTime = MsRoundTripTime + 1 WHERE Host <> 'w' AND MsRoundTripTime IS NOT NULL");
        // Each round takes a different slice: round 0 deletes h0 with RecordID divisible by 7,
        // round 8 deletes h3 with remainder 1. The writer's rows never match, and the sum of the
        // counts is needed for the final total.
        deleted += Change("DELETE FROM harrowmark WHERE Host = 'h" + std::to_string(rounds % 5) + "' AND MOD(RecordID, 7) = " +
                          std::to_string(rounds % 7));
        ++rounds;
        // WNOHANG returns 0 while the writer still runs, so the loop goes on changing rows. Once
        // the writer is collected, done prevents a second wait on its id.
        if (!done && waitpid(writer, &status, WNOHANG) == writer) done = true;
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // 300 generated rows plus 150 appended, less those reported as deleted. A lost append or a
    // wrong deletion count breaks the sum.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM harrowmark"), (TTextRows{{std::to_string(300 + Appended - deleted)}}));
    EXPECT_EQ(Query("SELECT COUNT(*), MIN(MsRoundTripTime), MAX(MsRoundTripTime) FROM harrowmark WHERE Host = 'w'"),
              (TTextRows{{std::to_string(Appended), "0", std::to_string(Appended - 1)}}));
    ExpectCheckClean();
}

}  // namespace
}  // namespace cairn::test

namespace cairn::test {
namespace {

// START TRANSACTION ... COMMIT or ROLLBACK over the generated table, with
// another process reading and writing beside it.
class TransactionTest : public DataChangeTest {
protected:
    // The rows as "RecordID Host Status", in RecordID order.
    TTextRows Rows() { return Query("SELECT RecordID, Host, Status FROM harrowmark"); }

    // What another process counts in the table now.
    std::string CountSeenElsewhere()
    {
        // A separate process does not share this one's open transaction, so it counts what is
        // visible from outside. The output is a heading line followed by the number.
        return RunTool(std::string(CAIRN_SQL_PATH) + " '" + FFolder.Path() + "' -c 'SELECT COUNT(*) FROM harrowmark'")
            .second;
    }
};

TEST_F(TransactionTest, CommitKeepsEveryChangeAndRollbackNone)
{
    Fill(60);
    const TTextRows before = Rows();
    // The transaction's changes, computed from the generated rows.
    TTextRows after;
    // Drops the h2 rows and marks h1 as 'Slow', as the UPDATE and DELETE below do. The two
    // inserted rows are left out and checked by count or by host.
    for (const TLogRow& row : FRows)
        if (row.Host != "h2") after.push_back({std::to_string(row.RecordID), row.Host, row.Host == "h1" ? "Slow" : row.Status});
    // ROLLBACK has to come first: it puts the generated rows back for the second pass, whereas
    // after COMMIT the rows in before would no longer be there.
    for (const std::string end : {"ROLLBACK", "COMMIT"}) {
        SCOPED_TRACE(end);
        Change("START TRANSACTION");
        EXPECT_EQ(Change("INSERT INTO harrowmark (Host, Status) VALUES ('n1', 'New'), ('n2', 'New')"), 2u);
        Change("UPDATE harrowmark SET Status = 'Slow' WHERE Host = 'h1'");
        Change("DELETE FROM harrowmark WHERE Host = 'h2'");
        // Seen inside as they are; outside not before the end.
        const TTextRows inside = Rows();
        // The size is asserted before std::equal, which reads as many rows from inside as after
        // holds. The new rows have higher record numbers and so come after the compared ones.
        ASSERT_EQ(inside.size(), after.size() + 2);
        EXPECT_TRUE(std::equal(after.begin(), after.end(), inside.begin()));
        EXPECT_EQ(CountSeenElsewhere(), "COUNT(*)\n" + std::to_string(before.size()) + "\n");
        if (std::string(end) == "ROLLBACK") {
            Change(end);
            EXPECT_EQ(Rows(), before);
            ExpectCheckClean();
            continue;
        }
        // A writer of another process waits for the transaction and then goes on.
        const pid_t writer = StartSql("-c", "INSERT INTO harrowmark (Host, Status) VALUES ('w', 'Echo')");
        ASSERT_GE(writer, 0);
        // The commit must come before the blocking waitpid below. The other way round, this
        // process would wait for the writer and the writer for this transaction.
        Change(end);
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const TTextRows rows = Rows();
        ASSERT_EQ(rows.size(), after.size() + 3);
        EXPECT_TRUE(std::equal(after.begin(), after.end(), rows.begin()));
        std::vector<std::string> added;
        for (std::size_t i = after.size(); i < rows.size(); ++i) added.push_back(rows[i][1]);
        // Sorted so that the check does not depend on which record number the other process's row
        // received.
        std::sort(added.begin(), added.end());
        EXPECT_EQ(added, (std::vector<std::string>{"n1", "n2", "w"}));
        ExpectCheckClean();
    }
}

TEST_F(TransactionTest, AFailureInsideLeavesNoneOfTheTransactionsRows)
{
    Fill(30);
    const TTextRows before = Rows();
    Change("START TRANSACTION");
    Change("INSERT INTO harrowmark (Host) VALUES ('a')");
    Change("UPDATE harrowmark SET Status = 'Slow' WHERE Host = 'h1'");
    // Run directly rather than through Change, because the test also reads FTransactionRolledBack
    // from the statement object.
    TQueryStatement failing(*FDirectory);
    // Row 'b' is valid and is followed by one that is too long. Outside a transaction 'b' would
    // stay and count as 1; here the failure undoes it along with the earlier INSERT and UPDATE,
    // and the count is 0.
    failing.PrepareStatement("INSERT INTO harrowmark (Host) VALUES ('b'), ('a name longer than thirty characters')", 1, 1);
    EXPECT_THROW(failing.ExecuteStatement(), ECairnEngineError);
    EXPECT_TRUE(failing.FTransactionRolledBack);
    EXPECT_EQ(failing.FRowsAffected, 0u);
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(CountSeenElsewhere(), "COUNT(*)\n" + std::to_string(before.size()) + "\n");
    // The transaction is over: the next statements stand on their own.
    std::string error;
    // Change returns normally here because it is given a string for the error. The message proves
    // that the failure ended the transaction and did not leave it open for a later COMMIT.
    Change("COMMIT", &error);
    EXPECT_NE(error.find("has no active transaction"), std::string::npos) << error;
    EXPECT_EQ(Change("INSERT INTO harrowmark (Host) VALUES ('c')"), 1u);
    EXPECT_EQ(Rows().size(), before.size() + 1);
    ExpectCheckClean();
}

// Out of order, or what needs a table for itself: refused before it runs,
// an open transaction staying open.
TEST_F(TransactionTest, StatementsThatCannotRunAreRefusedWhereTheyStand)
{
    Fill(5);
    // The folder stays empty: the DELETE on "other/t" is refused for naming another database,
    // before it matters that there is no such table.
    std::filesystem::create_directory(FFolder.File("other"));
    const std::string at = "SQL execution error - ";
    std::string folder = FFolder.Path();
    // The messages name the folder without a trailing slash, so one is cut off before comparing.
    if (folder.back() == '/') folder.pop_back();
    const std::string database = "Database '" + folder + "'";
    const struct {
        bool InTransaction;
        std::string Sql;
        std::string Message;
    } cases[] = {
        {false, "COMMIT", database + " has no active transaction at line 1, column 1 in COMMIT SQL statement"},
        {false, "  ROLLBACK", database + " has no active transaction at line 1, column 3 in ROLLBACK SQL statement"},
        {true, "START TRANSACTION",
         database + " already has an active transaction at line 1, column 1 in START TRANSACTION SQL statement"},
        {true, "ALTER TABLE harrowmark ADD x INTEGER",
         "ALTER TABLE cannot run inside a transaction: COMMIT or ROLLBACK first at line 1, column 1 in ALTER TABLE SQL "
         "statement"},
        {true, "CREATE TABLE u (a INTEGER)",
         "CREATE TABLE cannot run inside a transaction: COMMIT or ROLLBACK first at line 1, column 1 in CREATE TABLE "
         "SQL statement"},
        {true, "EMPTY TABLE harrowmark",
         "EMPTY TABLE cannot run inside a transaction: COMMIT or ROLLBACK first at line 1, column 1 in EMPTY TABLE SQL "
         "statement"},
        {true, "EXPORT TABLE harrowmark EXCLUSIVE TO x",
         "EXPORT TABLE cannot run inside a transaction: COMMIT or ROLLBACK first at line 1, column 1 in EXPORT TABLE "
         "SQL statement"},
        {true, "DELETE FROM \"other/t\"",
         "DELETE of a table in another database cannot run inside this database's transaction at line 1, column 1 in "
         "DELETE SQL statement"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        if (c.InTransaction) Change("START TRANSACTION");
        // The row shows whether the transaction outlived the refusal. Had the refused statement
        // committed it, the row would survive the ROLLBACK below and count as 1 instead of 0.
        Change("INSERT INTO harrowmark (Host) VALUES ('kept')");
        std::string error;
        Change(c.Sql, &error);
        EXPECT_EQ(error, "Cairn Engine Error # 11950 " + at + c.Message);
        // Still in the transaction (or still without one): its row goes with it.
        if (c.InTransaction) Change("ROLLBACK");
        EXPECT_EQ(Query("SELECT COUNT(*) FROM harrowmark WHERE Host = 'kept'"),
                  (TTextRows{{c.InTransaction ? "0" : "1"}}));
        // Clears the row left by the cases without a transaction, so that the next case counts its
        // own row alone.
        Change("DELETE FROM harrowmark WHERE Host = 'kept'");
    }
    // The refused CREATE TABLE and EXPORT TABLE must not leave files behind either.
    EXPECT_FALSE(Exists("u.dat"));
    EXPECT_FALSE(Exists("x"));
    ExpectCheckClean();
}

}  // namespace
}  // namespace cairn::test
