// EXPORT TABLE writes text that a reader of delimited files takes back field
// by field: names, bytes and any text holding the delimiter, a quote or a
// line break quoted; FLOAT values that read back as the same numbers, the
// largest included; and no decimal separator that is also the delimiter.

#include "TableStatementSupport.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>

namespace cairn::test {
namespace {

// Lines of fields as a reader of such files splits them: a field in double
// quotes may hold anything, a doubled quote inside standing for one.
std::vector<std::vector<std::string>> ReadDelimited(const std::string& Text, char Delimiter)
{
    std::vector<std::vector<std::string>> lines(1, std::vector<std::string>(1));
    for (std::size_t i = 0; i < Text.size(); ++i) {
        std::string& field = lines.back().back();
        if (Text[i] == '"' && field.empty()) {
            for (++i; i < Text.size() && !(Text[i] == '"' && (i + 1 >= Text.size() || Text[i + 1] != '"')); ++i) {
                field += Text[i];
                if (Text[i] == '"') ++i;
            }
        } else if (Text[i] == Delimiter) {
            lines.back().emplace_back();
        } else if (Text.compare(i, 2, "\r\n") == 0) {
            ++i;
            lines.emplace_back(1);
        } else {
            field += Text[i];
        }
    }
    lines.pop_back();  // after the last line end
    return lines;
}

std::string ReadText(const std::string& Path)
{
    const std::vector<std::uint8_t> bytes = testing::ReadWholeFile(Path);
    return {bytes.begin(), bytes.end()};
}

class ExportCsvTest : public TableStatementTest {
protected:
    static constexpr double Numbers[] = {DBL_MAX, -DBL_MAX, DBL_MIN, 4.9406564584124654e-324, 0.1, 1.0 / 3.0,
                                         123456789.125, 1e21, -0.0, 2.0};
    static constexpr const char* ByteValues[] = {"a\"b,c", "x\r\ny", "plain", ";", "\"", "12345678"};

    void SetUp() override
    {
        TableStatementTest::SetUp();
        Run("CREATE TABLE c (\"a,b\" FLOAT, \"say \"\"q\"\"\" BYTES(8), \"Semi;colon\" INTEGER)");
        auto cursor = Open("c");
        for (std::size_t i = 0; i < std::size(Numbers); ++i) {
            std::vector<std::uint8_t> row(cursor->RecordSize());
            cursor->InitRecord(row);
            std::uint8_t number[8];
            std::memcpy(number, &Numbers[i], 8);
            cursor->RecordFormat().PutField(1, row, number);
            const std::string bytes = ByteValues[i % std::size(ByteValues)];
            cursor->RecordFormat().PutField(2, row, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
            cursor->RecordFormat().PutField(3, row, std::vector<std::uint8_t>{7, 0, 0, 0});
            cursor->AppendRecord(row);
        }
    }

    // The file read back: the header and every value equal to what is stored.
    void ExpectReadsBack(const std::string& File, char Delimiter, char DecSeparator)
    {
        const auto lines = ReadDelimited(ReadText(File), Delimiter);
        ASSERT_EQ(lines.size(), std::size(Numbers) + 1) << ReadText(File);
        EXPECT_EQ(lines[0], (std::vector<std::string>{"a,b", "say \"q\"", "Semi;colon"}));
        for (std::size_t i = 0; i < std::size(Numbers); ++i) {
            const std::vector<std::string>& line = lines[i + 1];
            ASSERT_EQ(line.size(), 3u) << i;
            std::string number = line[0];
            std::replace(number.begin(), number.end(), DecSeparator, '.');
            const double read = std::strtod(number.c_str(), nullptr);
            EXPECT_EQ(std::memcmp(&read, &Numbers[i], 8), 0) << line[0] << " for " << Numbers[i];
            EXPECT_EQ(line[1], ByteValues[i % std::size(ByteValues)]);
            EXPECT_EQ(line[2], "7");
        }
    }
};

TEST_F(ExportCsvTest, WhatAStatementWritesReadsBackFieldByField)
{
    struct TCase {
        const char* Clauses;
        char Delimiter, DecSeparator;
    } cases[] = {{"WITH HEADERS", ',', '.'}, {"DELIMITER ';' WITH HEADERS DECIMAL ','", ';', ','}, {"DELIMITER ':' WITH HEADERS DECIMAL '.'", ':', '.'}};
    for (const TCase& c : cases) {
        EXPECT_EQ(Run("EXPORT TABLE c TO \"" + FFolder.File("c.csv") + "\" " + c.Clauses),
                  std::vector<std::uint32_t>{std::size(Numbers)});
        ExpectReadsBack(FFolder.File("c.csv"), c.Delimiter, c.DecSeparator);
    }
    // The largest double as it stands in the file.
    EXPECT_NE(ReadText(FFolder.File("c.csv")).find("\r\n1.7976931348623157e+308:"), std::string::npos);
}

TEST_F(ExportCsvTest, ADecimalSeparatorEqualToTheDelimiterIsRefusedBeforeAFileIsMade)
{
    for (const char* clauses : {"DECIMAL ','", "DELIMITER ';' DECIMAL ';'", "DELIMITER '\"'"})
        EXPECT_EQ(RunError(std::string("EXPORT TABLE c TO \"") + FFolder.File("c.csv") + "\" " + clauses),
                  CAIRN_EXPORTERROR)
            << clauses;
    EXPECT_FALSE(Exists("c.csv"));
}

// Where a user meets it: cairn-sql exports a file that reads back, and says
// why it refuses the separator.
TEST_F(ExportCsvTest, CairnSqlWritesReadableTextAndRefusesTheSeparator)
{
    const std::string script = FFolder.File("script.sql");
    std::ofstream(script) << "EXPORT TABLE c TO \"" << FFolder.File("c.csv") << "\" WITH HEADERS;\n"
                          << "EXPORT TABLE c TO \"" << FFolder.File("d.csv") << "\" DECIMAL ',';\n";
    const auto [status, output] = RunTool(std::string(CAIRN_SQL_PATH) + " '" + FFolder.Path() + "' '" + script + "'");
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("EXPORT TABLE: 10 rows affected\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Cairn Engine Error # 11310 An error occurred during the export from the table 'c' - "
                          "The decimal separator ',' is the delimiter too"),
              std::string::npos)
        << output;
    ExpectReadsBack(FFolder.File("c.csv"), ',', '.');
    EXPECT_FALSE(Exists("d.csv"));
    EXPECT_EQ(Check("c").first, 0) << Check("c").second;
}

}  // namespace
}  // namespace cairn::test
