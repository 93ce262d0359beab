// SELECT over a generated log table, each answer computed here from the
// rows as they were written.
#include "QuerySupport.h"

#include <map>
#include <set>

namespace cairn::test {
namespace {

using TTextRows = std::vector<std::vector<std::string>>;

// Turns a computed real into the text a result cell is compared with. Counts and sums of whole
// numbers go through std::to_string instead, because Query hands back every cell as text and the
// comparison is text against text.
std::string Number(double Value) { return FloatToText(Value); }

TEST_F(QueryTest, AverageRoundTripPerHostOnOneDay)
{
    // Filling comes first in each of these tests: the expected rows are worked out from FRows, so
    // they describe what the table was given rather than what a query returned.
    Fill();
    const std::int32_t day = DayNumberFromDate({2026, 1, 2});
    // AVG skips nulls, so the divisor is the number of rows that have a round trip. COUNT(*)
    // counts every row of the day and therefore needs a map of its own.
    std::map<std::string, std::pair<double, int>> sums;  // sum, count of values
    std::map<std::string, int> rows;
    for (const TLogRow& row : FRows) {
        if (row.Day != day) continue;
        // The row is counted before its round trip is looked at. A host with values 10 and 20 and
        // one null must give an average of 15 and a count of 3.
        ++rows[row.Host];
        if (row.RoundTrip) {
            sums[row.Host].first += *row.RoundTrip;
            ++sums[row.Host].second;
        }
    }
    TTextRows expected;
    // std::map iterates in key order, which is the order ORDER BY Host has to produce. Only hosts
    // with at least one round trip on that day are in sums, and the size check below makes sure
    // that is all five.
    for (const auto& [host, sum] : sums)
        expected.push_back({host, Number(sum.first / sum.second), std::to_string(rows[host])});
    ASSERT_EQ(expected.size(), 5u);
    // The half-open range takes in midnight at the start of 2 January and leaves out midnight of
    // the 3rd, the same rows as the Day comparison above. A date without a time has to count as
    // midnight for this to hold.
    EXPECT_EQ(Query("SELECT Host, AVG(MsRoundTripTime) AS Average, COUNT(*) FROM harrowmark "
                    "WHERE \"Timestamp\" >= '2026-01-02' AND \"Timestamp\" < '2026-01-03' GROUP BY Host ORDER BY Host"),
              expected);
    // The same day written as dates, and with a date function.
    EXPECT_EQ(Query("SELECT Host, AVG(MsRoundTripTime), COUNT(*) FROM harrowmark "
                    "WHERE CAST(\"Timestamp\" AS DATE) = CAST('2026-01-01' AS DATE) + 1 GROUP BY Host ORDER BY 1"),
              expected);
}

TEST_F(QueryTest, EveryTimeoutAfterTenAtNightNewestFirst)
{
    Fill();
    TTextRows expected;
    // Walking backwards gives descending RecordID. Ms is compared as milliseconds since midnight,
    // so 22:00 is 22 * 3600000 = 79200000, and a row at exactly 22:00 is included, as >= is in the
    // queries.
    for (auto row = FRows.rbegin(); row != FRows.rend(); ++row)
        if (row->Status == "Timeout" && row->Ms >= 22 * 3600000)
            expected.push_back({std::to_string(row->RecordID), StampText(*row), row->Host});
    // At least four rows are needed for the comparisons to mean something. It also keeps begin() +
    // 2 inside the vector when the TOP 2 answer is cut from it below.
    ASSERT_GT(expected.size(), 3u);
    // The keywords are in lower case here and in upper case in the next two queries, so both
    // spellings are covered.
    EXPECT_EQ(Query("select RecordID, \"Timestamp\", Host from harrowmark where Status = 'Timeout' and "
                    "EXTRACT(HOUR FROM \"Timestamp\") >= 22 order by RecordID desc"),
              expected);
    // Ordering by Timestamp must give the same rows in the same order as ordering by RecordID,
    // which holds only while the filled timestamps rise with the record number.
    EXPECT_EQ(Query("SELECT RecordID, \"Timestamp\", Host FROM harrowmark WHERE Status = 'Timeout' AND "
                    "CAST(\"Timestamp\" AS TIME) >= '22:00' ORDER BY \"Timestamp\" DESC"),
              expected);
    // TOP has to apply after the sort: the answer is the two newest matches, not the first two
    // that the scan meets.
    EXPECT_EQ(Query("SELECT TOP 2 RecordID, \"Timestamp\", Host FROM harrowmark WHERE Status = 'Timeout' AND "
                    "CAST(\"Timestamp\" AS TIME) >= '22:00:00.000' ORDER BY RecordID DESC"),
              TTextRows(expected.begin(), expected.begin() + 2));
}

TEST_F(QueryTest, AggregatesOverTheWholeTableAndEmptyOnes)
{
    Fill();
    // The total is kept in 64 bits so that adding up the whole table doesn't depend on the width
    // of int.
    std::int64_t sum = 0, counted = 0;
    // Both start outside the range of the data, low at 1073741824 and high at -1, so the first
    // round trip replaces both. A round trip of 0 still counts as a maximum over -1.
    int low = 1 << 30, high = -1;
    for (const TLogRow& row : FRows) {
        if (!row.RoundTrip) continue;
        sum += *row.RoundTrip;
        ++counted;
        low = std::min(low, *row.RoundTrip);
        high = std::max(high, *row.RoundTrip);
    }
    // COUNT(*) includes rows with a null round trip, while COUNT of the column leaves them out, so
    // the two expected numbers come from different counters. The newest timestamp is taken from
    // the last row, which relies on the rows being filled in time order.
    EXPECT_EQ(Query("SELECT COUNT(*), COUNT(MsRoundTripTime), SUM(MsRoundTripTime), MIN(MsRoundTripTime), "
                    "MAX(MsRoundTripTime), MAX(\"Timestamp\") FROM harrowmark"),
              (TTextRows{{std::to_string(FRows.size()), std::to_string(counted), std::to_string(sum), std::to_string(low),
                          std::to_string(high), StampText(FRows.back())}}));
    // No rows: one result row all the same, COUNT 0 and the others null.
    EXPECT_EQ(Query("SELECT COUNT(*), SUM(MsRoundTripTime), AVG(MsRoundTripTime) FROM harrowmark WHERE Host = 'none'"),
              (TTextRows{{"0", "<null>", "<null>"}}));
    // With GROUP BY there is no group to report, so the result is empty, unlike the ungrouped
    // query above, which still gives one row.
    EXPECT_EQ(Query("SELECT Host, COUNT(*) FROM harrowmark WHERE Host = 'none' GROUP BY Host"), TTextRows{});
}

TEST_F(QueryTest, HavingDistinctAndExpressions)
{
    Fill();
    std::map<std::string, int> timeouts;
    for (const TLogRow& row : FRows)
        if (row.Status == "Timeout") ++timeouts[row.Host];
    TTextRows expected;
    for (const auto& [host, count] : timeouts)
        if (count > 13) expected.push_back({host, std::to_string(count)});
    // These two checks keep the HAVING test honest. At least one host must pass the limit of 13,
    // and fewer than five may, so a query that ignored HAVING or dropped every group couldn't
    // match by accident.
    ASSERT_FALSE(expected.empty());
    ASSERT_LT(expected.size(), 5u);
    EXPECT_EQ(Query("SELECT Host, COUNT(*) AS n FROM harrowmark WHERE Status = 'Timeout' GROUP BY Host "
                    "HAVING COUNT(*) > 13 ORDER BY Host"),
              expected);
    // Besides testing DISTINCT, this pins down that the filled table holds exactly these two
    // status texts.
    EXPECT_EQ(Query("SELECT DISTINCT Status FROM harrowmark ORDER BY Status"), (TTextRows{{"Echo"}, {"Timeout"}}));

    // Operators: arithmetic, IN, BETWEEN, LIKE, NOT, IS NULL, string functions.
    TTextRows selected;
    for (const TLogRow& row : FRows) {
        // The same condition as the WHERE below. BETWEEN includes both ends, hence >= 100 and <=
        // 200. The null check comes before the value is read, since an empty optional must not be
        // dereferenced. The NOT LIKE and IS NOT NULL parts of the query remove nothing further,
        // because the host is h1 or h3 and a null is never BETWEEN.
        const bool pick = (row.Host == "h1" || row.Host == "h3") && row.RoundTrip && *row.RoundTrip >= 100 &&
                          *row.RoundTrip <= 200 && row.RecordID % 2 == 0;
        // A picked row of host h3 with a round trip of 150 gives 150 * 2 + 1 = 301 and H3. The
        // query has no ORDER BY, so its rows are expected in the order they were filled.
        if (pick) selected.push_back({std::to_string(row.RecordID), std::to_string(*row.RoundTrip * 2 + 1), "H" + row.Host.substr(1)});
    }
    // Without a match both sides would be empty, and none of the operators would have been tested.
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(Query("SELECT RecordID, MsRoundTripTime * 2 + 1, UPPER(Host) FROM harrowmark WHERE Host IN ('h1', 'h3') "
                    "AND MsRoundTripTime BETWEEN 100 AND 200 AND MOD(RecordID, 2) = 0 AND NOT (Host LIKE 'x%') "
                    "AND MsRoundTripTime IS NOT NULL"),
              selected);
    int nulls = 0;
    for (const TLogRow& row : FRows) nulls += row.RoundTrip ? 0 : 1;
    EXPECT_EQ(Query("SELECT COUNT(*) FROM harrowmark WHERE MsRoundTripTime IS NULL"), (TTextRows{{std::to_string(nulls)}}));
    // Comparing anything with NULL by = gives unknown, not true, so no row passes even though the
    // column does hold nulls. Only IS NULL finds them.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM harrowmark WHERE MsRoundTripTime = NULL"), (TTextRows{{"0"}}));
}

TEST_F(QueryTest, CaseAndDistinctAggregates)
{
    Fill();
    // Per host: rows by band of round trip (searched CASE), timeouts (simple
    // CASE), and the distinct round trips counted, summed and averaged.
    struct TPerHost {
        // Fast, Slow and Lost split the rows without overlap: below 100, 100 and up, and null.
        // Timeouts is counted from Status, independently of that split.
        int Fast = 0, Slow = 0, Lost = 0, Timeouts = 0;
        // The set keeps each round trip once, so its size and sum are what COUNT(DISTINCT) and
        // SUM(DISTINCT) must give. For 7, 7 and 9 that is 2 and 16, and the average is 8.
        std::set<int> Trips;
    };
    std::map<std::string, TPerHost> hosts;
    for (const TLogRow& row : FRows) {
        TPerHost& host = hosts[row.Host];
        // Null has to be tested first, as the later branches read the value.
        if (!row.RoundTrip) ++host.Lost;
        else if (*row.RoundTrip < 100) ++host.Fast;
        else ++host.Slow;
        host.Timeouts += row.Status == "Timeout" ? 1 : 0;
        if (row.RoundTrip) host.Trips.insert(*row.RoundTrip);
    }
    TTextRows expected;
    for (const auto& [name, host] : hosts) {
        std::int64_t sum = 0;
        for (int trip : host.Trips) sum += trip;
        // Fast + Slow is the number of round trips that aren't null. If none repeated, an
        // aggregate that ignored DISTINCT would give the same answer. The check also fails for a
        // host with no round trips at all, so the division below never has a zero divisor.
        ASSERT_LT(host.Trips.size(), static_cast<std::size_t>(host.Fast + host.Slow));  // duplicates exist
        expected.push_back({name, std::to_string(host.Fast), std::to_string(host.Slow), std::to_string(host.Lost),
                            std::to_string(host.Timeouts), std::to_string(host.Trips.size()), std::to_string(sum),
                            Number(static_cast<double>(sum) / static_cast<double>(host.Trips.size()))});
    }
    // A null round trip makes both comparisons unknown. In the first column it falls to ELSE 0,
    // and in the second, which has no ELSE, the CASE yields null and COUNT skips it. So null rows
    // show up only in the third column.
    EXPECT_EQ(Query("SELECT Host, "
                    "SUM(CASE WHEN MsRoundTripTime < 100 THEN 1 ELSE 0 END), "
                    "COUNT(CASE WHEN MsRoundTripTime >= 100 THEN 'slow' END), "
                    "SUM(CASE WHEN MsRoundTripTime IS NULL THEN 1 ELSE 0 END), "
                    "SUM(CASE Status WHEN 'Timeout' THEN 1 WHEN 'Echo' THEN 0 END), "
                    "COUNT(DISTINCT MsRoundTripTime), SUM(DISTINCT MsRoundTripTime), avg(distinct MsRoundTripTime) "
                    "FROM harrowmark GROUP BY Host ORDER BY Host"),
              expected);

    // A CASE per row: the first WHEN that holds wins, a null operand matches
    // no WHEN, whole and real results share the real kind.
    TTextRows perRow;
    for (const TLogRow& row : FRows) {
        // Leaving the loop at the first number above 40 matches WHERE RecordID <= 40 only because
        // FRows is in ascending RecordID order.
        if (row.RecordID > 40) break;
        // The bands are tested in the order of the WHENs. A value of 50 is also below 300 but must
        // stop at fast; 100 gives mid and 300 gives slow.
        const std::string band = !row.RoundTrip ? "lost" : *row.RoundTrip < 100 ? "fast"
                                                       : *row.RoundTrip < 300   ? "mid"
                                                                                : "slow";
        // The text never must not appear in the result: WHEN NULL compares by equality, which a
        // null operand doesn't satisfy. Such a row goes on to ELSE, where the inner CASE turns it
        // into none.
        const std::string trip = !row.RoundTrip ? "none" : *row.RoundTrip == 0 ? "zero"
                                                                               : "some";
        // An even 150 is halved to 75 and an odd 7 stays 7, but both are written as reals because
        // one branch of the CASE divides. For a null, MOD is null too and matches no WHEN, so ELSE
        // returns the null itself.
        const std::string half = row.RoundTrip && *row.RoundTrip % 2 == 0 ? Number(*row.RoundTrip / 2.0)
                                 : row.RoundTrip                          ? Number(*row.RoundTrip)
                                                                          : "<null>";
        perRow.push_back({std::to_string(row.RecordID), band, trip, half});
    }
    const TTextRows got = Query(
        "SELECT RecordID, CASE WHEN MsRoundTripTime IS NULL THEN 'lost' WHEN MsRoundTripTime < 100 THEN 'fast' "
        "WHEN MsRoundTripTime < 300 THEN 'mid' ELSE 'slow' END AS band, "
        "CASE MsRoundTripTime WHEN 0 THEN 'zero' WHEN NULL THEN 'never' ELSE CASE WHEN MsRoundTripTime IS NULL "
        "THEN 'none' ELSE 'some' END END, "
        "CASE MOD(MsRoundTripTime, 2) WHEN 0 THEN MsRoundTripTime / 2 ELSE MsRoundTripTime END "
        "FROM harrowmark WHERE RecordID <= 40");
    EXPECT_EQ(got, perRow);

    // DISTINCT under an ORDER BY of its columns, by name, alias and number.
    std::set<std::pair<std::string, std::string>> pairs;
    // The set drops repeated pairs and sorts by host, then status. Reading it backwards therefore
    // gives both columns in descending order.
    for (const TLogRow& row : FRows) pairs.insert({row.Host, row.Status});
    TTextRows distinct;
    for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair) distinct.push_back({pair->first, pair->second});
    // The quoted "HOST" must still find the column Host, so quoting doesn't make a name
    // case-sensitive. The 2 stands for the second item of the select list.
    EXPECT_EQ(Query("SELECT DISTINCT Host, Status FROM harrowmark ORDER BY \"HOST\" DESC, 2 DESC"), distinct);
    EXPECT_EQ(Query("SELECT DISTINCT Host AS h, Status FROM harrowmark ORDER BY h DESC, Status DESC"), distinct);
    // The limit counts rows left after duplicates are removed. Skipping 2 and taking 3 gives
    // positions 2 to 4, so there must be at least five distinct pairs.
    EXPECT_EQ(Query("SELECT DISTINCT Host, Status FROM harrowmark ORDER BY Host DESC, Status DESC LIMIT 3 OFFSET 2"),
              TTextRows(distinct.begin() + 2, distinct.begin() + 5));
}

TEST_F(QueryTest, OrderByWithLimitAndOffsetKeepsTheRightRows)
{
    Fill();
    std::vector<TLogRow> sorted;
    for (const TLogRow& row : FRows)
        if (row.RoundTrip) sorted.push_back(row);
    // Round trips repeat, so RecordID settles ties. With it the order is total, and the exact rows
    // inside a LIMIT window are fixed. The comparator may read both values because rows without
    // one were left out above.
    std::stable_sort(sorted.begin(), sorted.end(), [](const TLogRow& A, const TLogRow& B) {
        return *A.RoundTrip != *B.RoundTrip ? *A.RoundTrip > *B.RoundTrip : A.RecordID < B.RecordID;
    });
    TTextRows expected;
    // OFFSET 3 skips positions 0 to 2 and LIMIT 10 takes 3 to 12.
    for (std::size_t i = 3; i < 13; ++i)
        expected.push_back({std::to_string(sorted[i].RecordID), std::to_string(*sorted[i].RoundTrip)});
    EXPECT_EQ(Query("SELECT RecordID, MsRoundTripTime AS rtt FROM harrowmark WHERE MsRoundTripTime IS NOT NULL "
                    "ORDER BY rtt DESC, RecordID LIMIT 10 OFFSET 3"),
              expected);
    // Without a limit every row comes, in order.
    const TTextRows all = Query("SELECT RecordID FROM harrowmark WHERE MsRoundTripTime IS NOT NULL ORDER BY MsRoundTripTime DESC, 1");
    // The sizes must agree before the loop below, which indexes the result by positions of sorted.
    ASSERT_EQ(all.size(), sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(all[i][0], std::to_string(sorted[i].RecordID));
}

TEST_F(QueryTest, RowsAreStreamedAndTheSinkCanStopTheQuery)
{
    Fill();
    TCollectingSink sink;
    // The sink ends the query after five rows although the select has no LIMIT and the table holds
    // more.
    sink.FStopAfter = 5;
    const TTextRows rows = Query("SELECT RecordID, * FROM harrowmark", &sink);
    ASSERT_EQ(rows.size(), 5u);
    // The sink is told of the end even when it was the one that stopped the query.
    EXPECT_TRUE(sink.FEnded);
    // Record numbers start at 1 and the scan follows them, so the fifth row is number 5.
    EXPECT_EQ(rows[4][0], "5");
    // * names every column but the hidden ones.
    std::vector<std::string> names;
    for (const TResultColumn& column : sink.FColumns) names.push_back(column.Name);
    // RecordID is here only because the select list names it. The columns that * brings start at
    // Id.
    EXPECT_EQ(names, (std::vector<std::string>{"RecordID", "Id", "Timestamp", "Host", "FromIpAddress", "MsRoundTripTime",
                                               "BytesReceived", "Status", "ToIPAddress"}));
}

TEST_F(QueryTest, BadQueriesGiveTheirErrorWithPosition)
{
    // A few rows are enough, but there must be some: the division by zero at the end of the list
    // is raised while a row is evaluated, not while the text is parsed.
    Fill(20);
    // Positions count from 1 and point at the offending token. In the first case Hots starts at
    // column 8, right after "SELECT ". A failed comparison points at its operator, such as the >
    // at column 40, and a missing FROM at the column just past the end of the text, 23. Errors
    // found in the text carry 11949, and those raised while running carry 11950 with the position
    // in another place in the message.
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT Hots FROM harrowmark",
         "Cairn Engine Error # 11949 SQL parsing error - Column Hots not found in SELECT SQL statement at line 1, column 8"},
        {"SELECT Host FROM harrowmark WHERE \"Timestamp\" > '2026-13-01'",
         "Cairn Engine Error # 11949 SQL parsing error - '2026-13-01' is not a valid date and time in SELECT SQL statement at line 1, column 49"},
        {"SELECT Host FROM harrowmark WHERE Host > 3",
         "Cairn Engine Error # 11949 SQL parsing error - Cannot compare VARCHAR with INTEGER in SELECT SQL statement at line 1, column 40"},
        {"SELECT Host, COUNT(*) FROM harrowmark",
         "Cairn Engine Error # 11949 SQL parsing error - Column Host must be in GROUP BY or inside an aggregate function in SELECT SQL statement at line 1, column 8"},
        {"SELECT Host FROM harrowmark WHERE COUNT(*) > 1",
         "Cairn Engine Error # 11949 SQL parsing error - Aggregate functions are not allowed in WHERE in SELECT SQL statement at line 1, column 35"},
        {"SELECT SIN(1) FROM harrowmark",
         "Cairn Engine Error # 11949 SQL parsing error - Function SIN is not supported in SELECT SQL statement at line 1, column 8"},
        {"SELECT Host harrowmark",
         "Cairn Engine Error # 11949 SQL parsing error - Missing FROM in SELECT SQL statement at line 1, column 23"},
        {"SELECT Host FROM harrowmark WHERE Host",
         "Cairn Engine Error # 11949 SQL parsing error - WHERE needs a condition in SELECT SQL statement at line 1, column 35"},
        {"SELECT Host FROM harrowmark ORDER BY 3",
         "Cairn Engine Error # 11949 SQL parsing error - ORDER BY column number 3 is out of range in SELECT SQL statement at line 1, column 38"},
        {"SELECT CASE WHEN Id THEN 1 END FROM harrowmark",
         "Cairn Engine Error # 11949 SQL parsing error - Expected a BOOLEAN expression but found INTEGER for Id in SELECT SQL statement at line 1, column 18"},
        {"SELECT CASE WHEN Id > 1 THEN 1 ELSE Host END FROM harrowmark",
         "Cairn Engine Error # 11949 SQL parsing error - CASE needs values of one kind in SELECT SQL statement at line 1, column 37"},
        {"SELECT CASE Host WHEN 1 THEN 1 END FROM harrowmark",
         "Cairn Engine Error # 11949 SQL parsing error - Cannot compare VARCHAR with INTEGER in SELECT SQL statement at line 1, column 23"},
        {"SELECT CASE Host THEN 1 END FROM harrowmark",
         "Cairn Engine Error # 11949 SQL parsing error - Expected WHEN but instead found THEN in SELECT SQL statement at line 1, column 18"},
        {"SELECT CASE WHEN Id > 1 THEN 1 FROM harrowmark",
         "Cairn Engine Error # 11949 SQL parsing error - Expected END but instead found FROM in SELECT SQL statement at line 1, column 32"},
        {"SELECT COUNT(DISTINCT *) FROM harrowmark",
         "Cairn Engine Error # 11949 SQL parsing error - Invalid expression * found  in SELECT SQL statement at line 1, column 23"},
        {"SELECT SUM(DISTINCT Host) FROM harrowmark",
         "Cairn Engine Error # 11949 SQL parsing error - SUM needs a number, not a VARCHAR value in SELECT SQL statement at line 1, column 21"},
        {"SELECT COUNT(DISTINCT Id, Host) FROM harrowmark",
         "Cairn Engine Error # 11949 SQL parsing error - Expected ) but instead found , in SELECT SQL statement at line 1, column 25"},
        {"SELECT Host FROM harrowmark WHERE COUNT(DISTINCT Id) > 1",
         "Cairn Engine Error # 11949 SQL parsing error - Aggregate functions are not allowed in WHERE in SELECT SQL statement at line 1, column 35"},
        {"SELECT DISTINCT Host FROM harrowmark ORDER BY Status",
         "Cairn Engine Error # 11949 SQL parsing error - ORDER BY items must be in the select list of a SELECT DISTINCT in SELECT SQL statement at line 1, column 47"},
        {"SELECT MsRoundTripTime / (Id - Id) FROM harrowmark",
         "Cairn Engine Error # 11950 SQL execution error - Division by zero at line 1, column 24 in SELECT SQL statement"},
    };
    for (const auto& [sql, message] : cases) EXPECT_EQ(QueryError(sql), message) << sql;
    // A table that doesn't exist is reported under a code of its own, not as a parsing error.
    std::uint16_t code = 0;
    QueryError("SELECT * FROM missing", &code);
    EXPECT_EQ(code, 11010);
}

TEST_F(QueryTest, AQueryOverADamagedTableStopsWithTheEnginesError)
{
    Fill(200);
    // The directory is closed before its file is changed from outside and before another process
    // opens it. The pointer is cleared because it no longer stands for an open directory.
    FSession->CloseDataDirectory(*FDirectory);
    FDirectory = nullptr;
    // Garbage over the last records.
    const std::string file = FFolder.File("harrowmark.dat");
    const auto size = std::filesystem::file_size(file);
    // The mode r+b writes into the existing file without cutting it, whereas wb would empty it
    // first.
    FILE* f = std::fopen(file.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    // The junk covers the last quarter and ends exactly at the old end of the file. With 1000
    // bytes it starts at 750 and is 250 long, so the length stays the same and only the content is
    // wrong.
    std::fseek(f, static_cast<long>(size - size / 4), SEEK_SET);
    const std::vector<std::uint8_t> junk(static_cast<std::size_t>(size / 4), 0xA5);
    std::fwrite(junk.data(), 1, junk.size(), f);
    std::fclose(f);
    // The statement stands in single quotes for the shell, so it must not contain any itself.
    const auto [status, output] = RunTool("echo 'SELECT Host, COUNT(*), SUM(MsRoundTripTime) FROM harrowmark GROUP BY Host' | " +
                                          std::string(CAIRN_SQL_PATH) + " --format table '" + FFolder.Path() + "'");
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("Cairn Engine Error # "), std::string::npos) << output;
    // Ruling out codes that begin with 1194, among them the parsing error 11949, and then 11950
    // means the reported error has to come from below the SQL layer. A query that merely failed to
    // parse would otherwise pass this test.
    EXPECT_EQ(output.find("# 1194"), std::string::npos) << output;
    EXPECT_EQ(output.find("# 11950"), std::string::npos) << output;
}

TEST_F(QueryTest, CairnSqlPrintsAQueryAsAnAlignedTable)
{
    // The three rows cover what the layout depends on: the longest host, numbers of different
    // width, and a null.
    Run("INSERT INTO harrowmark (Host, MsRoundTripTime, Status) VALUES ('a.example', 7, 'Echo'), "
        "('b', 1234, 'Timeout'), ('b', NULL, 'Timeout')");
    // Closed here so that the tool, a separate process, opens the directory on its own.
    FSession->CloseDataDirectory(*FDirectory);
    FDirectory = nullptr;
    // The script is in double quotes because the SQL contains single ones, and printf turns the \n
    // into a line break. The last statement has no semicolon, so the end of the input must end it
    // too.
    const auto [status, output] =
        RunTool("printf \"SELECT Host, MsRoundTripTime AS rtt, Status FROM harrowmark;\\nDELETE FROM harrowmark WHERE Host = 'b'\" | " +
                std::string(CAIRN_SQL_PATH) + " --format table '" + FFolder.Path() + "'");
    EXPECT_EQ(status, 0) << output;
    // Each column is as wide as its longest cell or heading: 9 for a.example and 4 for 1234.
    // Numbers align right, text aligns left, a null is blank, and the last column gets no trailing
    // spaces. DELETE prints a count instead of a table.
    EXPECT_EQ(output, "Host      | rtt  | Status\n"
                      "----------+------+--------\n"
                      "a.example |    7 | Echo\n"
                      "b         | 1234 | Timeout\n"
                      "b         |      | Timeout\n"
                      "(3 rows)\n"
                      "DELETE: 2 rows affected\n");
}

}  // namespace
}  // namespace cairn::test
