// The query component's script handling: statements cut one at a time with
// positions counted across the whole script, the error handler's actions,
// and the query rewound to its first statement after every run.
#include "ComponentFixture.h"

#include "db/engine/core/CairnEngineError.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace cairn::testing {
namespace {

// Drives the query component against a real folder, one scripted query per test. SetSQL or AddSQL
// loads the script and ExecSQL runs its statements in order, calling back into the handlers that a
// test installs for errors, progress, lost data and result rows. The BeforeExecute hook counts the
// statements that get as far as execution, which lets the tests tell a statement refused while
// being parsed from one that failed while running. Effects on disk are checked through separate
// table objects opened on the same folder.
class QueryComponent : public ComponentTest {
protected:
    QueryComponent()
    {
        Query.SetDatabaseName(FFolder.Path());
        // Runs once a statement has parsed and before it takes effect, so a syntax error leaves
        // Prepared alone while a failure during execution has already been counted.
        Query.BeforeExecute = [this](TCairnQuery&) { ++Prepared; };
    }

    TCairnQuery Query;
    // Adds up over all runs within one test and is never reset; googletest builds a new fixture
    // for each test, so it starts at 0 there.
    int Prepared = 0;
};

// A copy of an error's code and place, taken inside the handler so that it can be compared after
// the run is over.
struct TSeenError {
    std::uint16_t Code;
    std::uint32_t Line, Column;
    bool operator==(const TSeenError&) const = default;
};

TEST_F(QueryComponent, AnEmptyScriptIsRefusedAndHoldsNoDatabase)
{
    // The refusal comes as an exception, and the failed run must not leave the database held.
    EXPECT_EQ(ErrorText([&] { Query.ExecSQL(); }), "No SQL statement available");
    EXPECT_FALSE(Query.HoldsDatabase());
}

TEST_F(QueryComponent, TheTextIsTheLinesEndedByCrLfAndEveryChangeUnprepares)
{
    Query.AddSQL("EXPORT TABLE t TO :file");
    Query.AddSQL("WITH HEADERS");
    // The last line gets its CR LF too, so two lines give two line ends.
    EXPECT_EQ(Query.Text(), "EXPORT TABLE t TO :file\r\nWITH HEADERS\r\n");
    // The name comes from the :file marker without its colon, and asking for it leaves the query
    // unprepared.
    EXPECT_EQ(Query.ParamNames(), std::vector<std::string>{"file"});
    EXPECT_FALSE(Query.Prepared());
    Query.ClearSQL();
    EXPECT_EQ(Query.Text(), "");
}

TEST_F(QueryComponent, AnErrorWithoutAHandlerEndsTheScriptAndTheNextRunStartsAgain)
{
    Query.SetSQL({"CREATE TABLE \"a\" (\"x\" INTEGER,", "  \"y\" NOSUCHTYPE);", "EMPTY TABLE IF EXISTS \"a\""});
    // The second pass must fail at the same place: had the query stayed at the failed statement or
    // gone on to the next, the error or the count would differ.
    for (int Run = 1; Run <= 2; ++Run) {
        try {
            Query.ExecSQL();
            FAIL() << "a statement with an unknown type ran";
        } catch (const ECairnEngineError& Error) {
            EXPECT_EQ(Error.ErrorCode(), 11949);
            EXPECT_EQ(Error.Line(), 2u);
            // Columns count from 1 within the line: two blanks, "y" in 3 to 5, a blank, and the
            // unknown type at 7.
            EXPECT_EQ(Error.Column(), 7u);
        }
        EXPECT_EQ(Prepared, 0) << "no statement after the failed one was prepared";
        EXPECT_FALSE(Query.HoldsDatabase());
    }
}

// A transaction the script leaves open is rolled back at its end, and said;
// one it closes stays, and an error inside one leaves none of it.
TEST_F(QueryComponent, ATransactionEndsWithTheScriptThatStartedIt)
{
    // Counts through a table object of its own that is gone when the lambda returns, so each count
    // sees what the finished script left behind.
    const auto Count = [&] {
        TCairnTable Table;
        Table.SetDatabaseName(FFolder.Path());
        Table.SetTableName("t");
        Table.Open();
        int Rows = 0;
        for (Table.First(); !Table.Eof(); Table.Next())
            ++Rows;
        return Rows;
    };
    Query.SetSQL({"CREATE TABLE t (a INTEGER)"});
    Query.ExecSQL();
    Query.SetSQL({"START TRANSACTION;", "  INSERT INTO t VALUES (1), (2)"});
    try {
        Query.ExecSQL();
        FAIL() << "a script ending inside its transaction went through";
    } catch (const ECairnEngineError& Error) {
        EXPECT_EQ(Error.ErrorCode(), 11950);
        EXPECT_EQ(std::string(Error.what()), "Cairn Engine Error # 11950 SQL execution error - START TRANSACTION at line 1, "
                                             "column 1 has no COMMIT: the transaction was rolled back");
        EXPECT_EQ(Error.Line(), 1u);
    }
    EXPECT_EQ(Count(), 0);
    // The first INSERT succeeds and the second fails on a text for an INTEGER column, so the count
    // of 0 shows that the earlier row was taken back as well.
    Query.SetSQL({"START TRANSACTION; INSERT INTO t VALUES (1); INSERT INTO t VALUES ('x'); COMMIT"});
    EXPECT_NE(ErrorText([&] { Query.ExecSQL(); }), "");
    EXPECT_EQ(Count(), 0);
    Query.SetSQL({"START TRANSACTION; INSERT INTO t VALUES (1), (2); COMMIT"});
    Query.ExecSQL();
    // Rows from the two failed scripts before this one are not included.
    EXPECT_EQ(Query.RowsAffected(), 2u);
    EXPECT_EQ(Count(), 2);
    // The next script starts without one.
    Query.SetSQL({"COMMIT"});
    EXPECT_NE(ErrorText([&] { Query.ExecSQL(); }).find("has no active transaction"), std::string::npos);
}

// An empty statement neither runs nor ends the script; positions after it
// still count from the start.
TEST_F(QueryComponent, EmptyStatementsArePassedOver)
{
    Query.SetSQL({";CREATE TABLE d (x INTEGER);;", " ; CREATE TABLE e (x INTEGER);", ";;EMPTY TABLE nothing"});
    try {
        Query.ExecSQL();
        FAIL() << "the last statement ran on a table that does not exist";
    } catch (const ECairnEngineError& Error) {
        EXPECT_EQ(Error.ErrorCode(), CAIRN_OSENOENT);
    }
    // Two CREATE TABLE and the EMPTY TABLE, which parses and fails later on the missing table; the
    // empty statements between them do not reach the hook.
    EXPECT_EQ(Prepared, 3);
    EXPECT_TRUE(std::filesystem::exists(FFolder.File("d.dat")));
    EXPECT_TRUE(std::filesystem::exists(FFolder.File("e.dat")));
    Query.SetSQL({"EMPTY TABLE d;;", ";EMPTY TABLE e (;"});
    try {
        Query.ExecSQL();
        FAIL();
    } catch (const ECairnEngineError& Error) {
        EXPECT_EQ(Error.ErrorCode(), 11949);
        EXPECT_EQ(Error.Line(), 2u);
        // The leading semicolon is column 1 and EMPTY starts at 2, which puts the stray
        // parenthesis at 16.
        EXPECT_EQ(Error.Column(), 16u);
    }
}

TEST_F(QueryComponent, TheHandlerSeesEachFailedStatementWithItsPlaceInTheScript)
{
    // Line 3's statement breaks at its second line, at the unknown type.
    Query.SetSQL({"EMPTY TABLE IF EXISTS \"a\";", "", "CREATE TABLE \"b\"", "   (\"x\" NOSUCHTYPE);"});
    std::vector<TSeenError> Seen;
    Query.OnQueryError = [&](TCairnQuery&, const std::exception& Error, TAbortAction&) {
        // A cast to a reference throws std::bad_cast if the handler is ever given another kind of
        // exception.
        const auto& Engine = dynamic_cast<const ECairnEngineError&>(Error);
        Seen.push_back({Engine.ErrorCode(), Engine.Line(), Engine.Column()});
    };
    // The handler leaves its action untouched, and ExecSQL then returns normally instead of
    // throwing.
    Query.ExecSQL();
    ASSERT_FALSE(Seen.empty());
    EXPECT_EQ(Seen.back(), (TSeenError{11949, 4, 9}));
    // The first statement was counted; the broken CREATE TABLE was not, as it failed to parse.
    EXPECT_EQ(Prepared, 1);
}

TEST_F(QueryComponent, RetryRunsTheSameStatementAgainAndAbortEndsTheScriptSilently)
{
    Query.SetSQL({"CREATE TABLE (;", "CREATE TABLE (;", "CREATE TABLE (;"});
    int Calls = 0;
    Query.OnQueryError = [&](TCairnQuery&, const std::exception&, TAbortAction& Action) {
        ++Calls;
        // Call 1 retries the first statement, call 2 is its second failure and moves on, call 3 is
        // the second statement's failure and aborts.
        Action = Calls == 1 ? TAbortAction::aaRetry : Calls == 2 ? TAbortAction::aaContinue
                                                                 : TAbortAction::aaAbort;
    };
    // The abort reaches the caller as EAbort, not as the engine error that the handler saw.
    EXPECT_THROW(Query.ExecSQL(), EAbort);
    EXPECT_EQ(Calls, 3) << "first statement twice, the second once, the third not";
    EXPECT_FALSE(Query.HoldsDatabase());
}

TEST_F(QueryComponent, RestructuresReportProgressAndEachLostValueToTheQuery)
{
    Query.SetSQL({"CREATE TABLE t (Id AUTOINC, Host VARCHAR(20), MsRoundTripTime INTEGER)"});
    Query.ExecSQL();
    TCairnTable Table;
    Table.SetDatabaseName(FFolder.Path());
    Table.SetTableName("t");
    Table.Open();
    // Three rows, so that a question left out after the second one can be noticed.
    for (const char* Host : {"a", "b", "c"}) AppendRow(Table, Host, 1);
    Table.Close();

    std::vector<int> Progress;
    std::vector<std::string> Lost;
    bool Continue = false;
    Query.OnQueryProgress = [&](TCairnQuery& Sender, int Percent) {
        EXPECT_EQ(&Sender, &Query);
        Progress.push_back(Percent);
    };
    Query.OnAlterDataLost = [&](TCairnQuery&, TDataLossCause Cause, const std::string& Context, bool& Go,
                                bool& StopAsking) {
        EXPECT_EQ(Cause, TDataLossCause::dlFieldDeletion);
        Lost.push_back(Context);
        // Continue is captured by reference: false refuses the loss in the first run, and setting
        // it to true later changes the answer of this same handler.
        Go = Continue;
        StopAsking = Lost.size() == 2;
    };
    Query.SetSQL({"ALTER TABLE t DROP MsRoundTripTime"});
    EXPECT_EQ(ErrorCodeOf([&] { Query.ExecSQL(); }), CAIRN_SQLEXEC);
    EXPECT_EQ(Lost, std::vector<std::string>{"MsRoundTripTime"}) << "refused at the first lost value";
    Table.Open();
    EXPECT_NE(Table.FindField("MsRoundTripTime"), nullptr);
    Table.Close();

    // Without a handler a restructure that loses data fails and changes nothing.
    const auto Handler = std::exchange(Query.OnAlterDataLost, nullptr);
    Query.SetSQL({"ALTER TABLE t ADD Must INTEGER NOT NULL"});
    EXPECT_NE(ErrorText([&] { Query.ExecSQL(); })
                  .find("ALTER TABLE would lose data in 't', nothing changed: 3 rows without a value in the column "
                        "'Must'"),
              std::string::npos);
    Table.Open();
    EXPECT_EQ(Table.FindField("Must"), nullptr);
    EXPECT_EQ(Rows(Table, {"Host"}), (std::vector<std::vector<std::string>>{{"a"}, {"b"}, {"c"}}));
    Table.Close();

    Query.OnAlterDataLost = Handler;
    Query.SetSQL({"ALTER TABLE t DROP MsRoundTripTime"});
    Continue = true;
    Lost.clear();
    Progress.clear();
    Query.ExecSQL();
    // Three values are lost but two are asked about: the second answer sets StopAsking, and the
    // third row goes without a question.
    EXPECT_EQ(Lost, (std::vector<std::string>{"MsRoundTripTime", "MsRoundTripTime"})) << "no more questions after StopAsking";
    ASSERT_FALSE(Progress.empty());
    // Equal neighbours pass, so a percentage may be reported twice but must not fall.
    EXPECT_TRUE(std::is_sorted(Progress.begin(), Progress.end()));
    EXPECT_EQ(Progress.back(), 100);
    Table.Open();
    EXPECT_EQ(Table.FindField("MsRoundTripTime"), nullptr);
    EXPECT_EQ(Rows(Table, {"Host"}), (std::vector<std::vector<std::string>>{{"a"}, {"b"}, {"c"}}));
}

}  // namespace
}  // namespace cairn::testing

namespace cairn::testing {
namespace {

// Counts the rows of a SELECT and keeps the first value of each.
class TFirstValues final : public TResultSink {
public:
    void Begin(const std::vector<TResultColumn>&) override {}
    bool Row(const std::vector<TSqlValue>& Values) override
    {
        // Needs at least one column, as front() on an empty vector is undefined.
        FValues.push_back(ValueText(Values.front()));
        return true;
    }
    std::vector<std::string> FValues;
};

TEST_F(QueryComponent, ASelectHandsItsRowsToTheSinkUpToTheMaximum)
{
    Query.SetSQL({"CREATE TABLE t (Host VARCHAR(20), Rtt INTEGER);",
                  "INSERT INTO t VALUES ('a', 1), ('b', 2), ('c', 3);", "SELECT Host FROM t ORDER BY Rtt DESC"});
    TFirstValues sink;
    // The query is given the address of a local, so the sink has to live through each ExecSQL that
    // selects.
    Query.ResultSink = &sink;
    Query.ExecSQL();
    EXPECT_EQ(sink.FValues, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(Query.RowsAffected(), 6u);  // three inserted, three selected
    sink.FValues.clear();
    Query.SetSQL({"SELECT Host FROM t"});
    Query.SetMaxRowCount(2);
    Query.ExecSQL();
    // Row returns true every time, so it is the query's maximum that stops after two of the three
    // rows, not the sink.
    EXPECT_EQ(sink.FValues, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace cairn::testing
