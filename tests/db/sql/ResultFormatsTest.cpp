// cairn-sql's forms of a query result, fed by a fake result source: values
// that each form must escape (delimiters, quotes, line breaks, tabs,
// backslashes, ISO-8859-1 letters, null), numbers and Booleans JSON takes
// bare, a table longer than the rows held to measure it, and an output that
// has gone.

#include "ResultSink.h"

#include <gtest/gtest.h>

#include <sstream>

namespace cairnsql {
namespace {

const std::vector<TResultColumn> Columns = {
    {"Host", TColumnKind::Text}, {"Rtt", TColumnKind::Number}, {"Up", TColumnKind::Boolean}, {"At", TColumnKind::Temporal}};

const std::vector<std::vector<TResultValue>> Rows = {
    {"a,b \"q\"", "12", "True", "2013-05-07 14:05:07.123"},
    {"line\nbreak\ttab\\", "-1.5E-7", "False", std::nullopt},
    {"caf\xE9", "INF", std::nullopt, "00:30"},
};

// What the sink wrote for the fake result.
std::string Written(TFormat Format, const std::vector<std::vector<TResultValue>>& Values = Rows)
{
    std::ostringstream out;
    const std::unique_ptr<TResultSink> sink = MakeResultSink(Format, out);
    sink->Begin(Columns);
    for (const auto& row : Values) EXPECT_TRUE(sink->Row(row));
    sink->End();
    return out.str();
}

TEST(ResultFormatsTest, EachFormWritesEveryValueSoItReadsBack)
{
    EXPECT_EQ(Written(TFormat::Csv), "Host,Rtt,Up,At\n"
                                     "\"a,b \"\"q\"\"\",12,True,2013-05-07 14:05:07.123\n"
                                     "\"line\nbreak\ttab\\\",-1.5E-7,False,\n"
                                     "caf\xC3\xA9,INF,,00:30\n");
    EXPECT_EQ(Written(TFormat::Tsv), "Host\tRtt\tUp\tAt\n"
                                     "a,b \"q\"\t12\tTrue\t2013-05-07 14:05:07.123\n"
                                     "line\\nbreak\\ttab\\\\\t-1.5E-7\tFalse\t\n"
                                     "caf\xC3\xA9\tINF\t\t00:30\n");
    EXPECT_EQ(Written(TFormat::Json),
              "[\n"
              "{\"Host\":\"a,b \\\"q\\\"\",\"Rtt\":12,\"Up\":true,\"At\":\"2013-05-07 14:05:07.123\"},\n"
              "{\"Host\":\"line\\u000abreak\\u0009tab\\\\\",\"Rtt\":-1.5E-7,\"Up\":false,\"At\":null},\n"
              "{\"Host\":\"caf\xC3\xA9\",\"Rtt\":\"INF\",\"Up\":null,\"At\":\"00:30\"}\n"
              "]\n");
    EXPECT_EQ(Written(TFormat::Json, {}), "[]\n");
    EXPECT_EQ(Written(TFormat::Table),
              "Host              | Rtt     | Up    | At\n"
              "------------------+---------+-------+------------------------\n"
              "a,b \"q\"           |      12 | True  | 2013-05-07 14:05:07.123\n"
              "line\\nbreak\\ttab\\ | -1.5E-7 | False | \n"
              "caf\xC3\xA9              |     INF |       | 00:30\n"
              "(3 rows)\n");
}

// The columns are measured on the first 1000 rows; later ones still come,
// and a wider one widens its own line only.
TEST(ResultFormatsTest, TableStreamsRowsBeyondThoseItMeasures)
{
    std::vector<std::vector<TResultValue>> rows(1500, {"h", "1", "True", "00:30"});
    rows[1200][0] = "a much wider host";
    const std::string table = Written(TFormat::Table, rows);
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 1503);
    EXPECT_NE(table.find("\nh    |   1 | True | 00:30\n"), std::string::npos) << table.substr(0, 200);
    EXPECT_NE(table.find("\na much wider host |   1 | True | 00:30\n"), std::string::npos);
    EXPECT_EQ(table.substr(table.size() - 12), "(1500 rows)\n");
}

TEST(ResultFormatsTest, RowTellsWhenTheOutputHasGone)
{
    for (const TFormat format : {TFormat::Csv, TFormat::Tsv, TFormat::Json, TFormat::Table}) {
        std::ostringstream out;
        const std::unique_ptr<TResultSink> sink = MakeResultSink(format, out);
        sink->Begin(Columns);
        out.setstate(std::ios::badbit);
        bool open = true;
        for (int i = 0; i < 1001 && open; ++i) open = sink->Row(Rows[0]);
        EXPECT_FALSE(open) << static_cast<int>(format);
    }
}

}  // namespace
}  // namespace cairnsql
