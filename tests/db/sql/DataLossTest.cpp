// ALTER TABLE where rows or values cannot come over: without consent the
// statement fails, names each loss, and changes nothing; with it the losses
// happen as the handler accepted them. And the conversions that keep every
// value the new type holds. Rows are compared before and after, field by
// field, and each table is checked with cairn-check.

#include "TableStatementSupport.h"

#include "db/engine/data/DateTimeCodec.h"

#include <fstream>
#include <optional>

namespace cairn::test {
namespace {

using Strings = std::vector<std::string>;
using Table = std::vector<std::vector<std::string>>;
using TValue = std::optional<std::vector<std::uint8_t>>;

TValue Text(const std::string& Value) { return std::vector<std::uint8_t>(Value.begin(), Value.end()); }
TValue I32(std::int32_t Value)
{
    std::vector<std::uint8_t> v(4);
    PutI32(v.data(), Value);
    return v;
}
TValue F64(double Value)
{
    std::vector<std::uint8_t> v(8);
    PutDouble(v.data(), Value);
    return v;
}
std::int32_t Ms(int H, int M, int S, int Milli) { return ((H * 60 + M) * 60 + S) * 1000 + Milli; }
TValue Stamp(int Y, int Mo, int D, std::int32_t Milli)
{
    return F64(TimeStampFromStored({DayNumberFromDate({Y, Mo, D}), Milli}));
}

class DataLossTest : public TableStatementTest {
protected:
    void SetUp() override
    {
        TableStatementTest::SetUp();
        Fill();
    }

    // Four rows: texts short and long, numbers with halves and fractions,
    // timestamps with and without milliseconds, and nulls.
    void Fill()
    {
        Run("CREATE TABLE t (Id AUTOINC, Host VARCHAR(20), Rtt INTEGER, F FLOAT, Ts TIMESTAMP, Tm TIME)");
        const std::vector<std::vector<TValue>> rows = {
            {Text("alpha"), I32(5), F64(3.7), Stamp(2013, 5, 7, Ms(14, 5, 7, 123)), I32(Ms(10, 0, 0, 500))},
            {Text("a-much-longer-host"), I32(50), F64(-2.5), Stamp(2013, 5, 8, 0), I32(Ms(10, 0, 1, 50))},
            {Text("12"), I32(50), F64(2.5), {}, {}},
            {{}, {}, F64(-3.7), Stamp(1999, 12, 31, Ms(23, 59, 59, 999)), I32(Ms(23, 59, 59, 999))},
        };
        auto cursor = Open("t");
        for (const auto& values : rows) {
            std::vector<std::uint8_t> row(cursor->RecordSize());
            cursor->InitRecord(row);
            for (std::size_t i = 0; i < values.size(); ++i) {
                const std::uint16_t field = static_cast<std::uint16_t>(i + 2);
                if (values[i]) cursor->RecordFormat().PutField(field, row, *values[i]);
                else cursor->RecordFormat().PutNull(field, row);
            }
            cursor->AppendRecord(row);
        }
    }

    void Recreate()
    {
        for (const std::string& file : Files()) std::filesystem::remove(FFolder.File(file));
        Fill();
    }

    // The message of the error running Script raises; empty for none.
    std::string ErrorText(const std::string& Script)
    {
        try {
            Run(Script);
        } catch (const ECairnEngineError& error) {
            EXPECT_EQ(error.ErrorCode(), CAIRN_SQLEXEC);
            return error.what();
        }
        return {};
    }

    std::vector<TDataLossCause> FAsked;
};

struct TLossCase {
    const char* Alter;
    const char* Account;  // what the error names
    Strings IdsLeft;      // the rows after the loss is accepted
    std::size_t Column;   // a column to look at then (position, 1 = Id)
    Strings Values;       // its values in those rows
};

const TLossCase LossCases[] = {
    {"ADD Must INTEGER NOT NULL", "4 rows without a value in the column 'Must'", {}, 0, {}},
    {"REDEFINE Rtt MAX 10 NOBACKUP", "2 rows above the maximum of the column 'Rtt'", {"#1", "#4"}, 3, {"5", "<null>"}},
    {"REDEFINE Rtt MIN 6", "1 row below the minimum of the column 'Rtt'", {"#2", "#3", "#4"}, 3, {"50", "50", "<null>"}},
    {"REDEFINE Host INTEGER", "2 values of the column 'Host' not convertible to the new type", {"#1", "#2", "#3", "#4"}, 2, {"<null>", "<null>", "12", "<null>"}},
    {"REDEFINE Host VARCHAR(5)", "1 text of the column 'Host' cut to the new length", {"#1", "#2", "#3", "#4"}, 2, {"alpha", "a-muc", "12", "<null>"}},
    {"ADD PRIMARY KEY (Rtt)", "1 row with a duplicate key in the index 'Primary'", {"#4", "#1", "#2"}, 3, {"<null>", "5", "50"}},
    // The same key violation in a full rebuild.
    {"ADD z INTEGER, ADD PRIMARY KEY (Rtt)", "1 row with a duplicate key in the index 'Primary'", {"#4", "#1", "#2"}, 3, {"<null>", "5", "50"}},
    {"REDEFINE Host INTEGER, REDEFINE Rtt MAX 10",
     "2 values of the column 'Host' not convertible to the new type; 2 rows above the maximum of the column 'Rtt'",
     {"#1", "#4"},
     2,
     {"<null>", "<null>"}},
};

TEST_F(DataLossTest, ALossWithoutConsentFailsNamingItAndChangesNothing)
{
    for (const TLossCase& c : LossCases) {
        SCOPED_TRACE(c.Alter);
        const Table before = AllRows("t");
        const std::string message = ErrorText(std::string("ALTER TABLE t ") + c.Alter);
        EXPECT_NE(message.find(std::string("would lose data in 't', nothing changed: ") + c.Account), std::string::npos)
            << message;
        EXPECT_EQ(AllRows("t"), before);
        EXPECT_EQ(Files(), (Strings{"t.dat", "t.idx"}));
        EXPECT_EQ(Check("t").first, 0) << Check("t").second;
    }
}

// A handler that refuses is asked once; the rest is still counted.
TEST_F(DataLossTest, ARefusingHandlerIsAskedOnceAndTheWholeLossIsNamed)
{
    FDataLost = [this](TDataLossCause Cause, const std::string&, bool& Continue, bool&) {
        FAsked.push_back(Cause);
        Continue = false;
    };
    const Table before = AllRows("t");
    const std::string message = ErrorText("ALTER TABLE t ADD Must INTEGER NOT NULL, DROP Rtt");
    EXPECT_NE(message.find("4 values of the dropped column 'Rtt'; 4 rows without a value in the column 'Must'"),
              std::string::npos)
        << message;
    EXPECT_EQ(FAsked, std::vector<TDataLossCause>{TDataLossCause::dlFieldDeletion});
    EXPECT_EQ(AllRows("t"), before);
    EXPECT_EQ(Files(), (Strings{"t.dat", "t.idx"}));
}

TEST_F(DataLossTest, AnAcceptedLossHappensAndTheRestStaysAsItWas)
{
    FDataLost = [this](TDataLossCause Cause, const std::string&, bool& Continue, bool&) {
        FAsked.push_back(Cause);
        Continue = true;
    };
    for (const TLossCase& c : LossCases) {
        SCOPED_TRACE(c.Alter);
        Recreate();
        const Table before = AllRows("t");
        Run(std::string("ALTER TABLE t ") + c.Alter);
        const Table after = AllRows("t");
        Strings ids;
        Strings values;
        for (const auto& row : after) {
            ids.push_back(row[0]);
            if (c.Column != 0) values.push_back(row[c.Column]);
            // Every other field of a row that came over is as it was.
            const auto old = std::find_if(before.begin(), before.end(), [&](const auto& r) { return r[0] == row[0]; });
            ASSERT_NE(old, before.end());
            for (std::size_t i = 0; i < old->size() && i < row.size(); ++i) {
                if (i == c.Column) continue;
                EXPECT_EQ(row[i], (*old)[i]) << "field " << i;
            }
        }
        EXPECT_EQ(ids, c.IdsLeft);
        EXPECT_EQ(values, c.Values);
        EXPECT_EQ(Check("t").first, 0) << Check("t").second;
    }
    EXPECT_FALSE(FAsked.empty());
}

// Without any loss no handler is needed: the value, or the nearest one of
// the new type, comes over; the other columns do not change.
TEST_F(DataLossTest, ConversionsKeepEveryValueTheNewTypeHolds)
{
    struct Case {
        const char* Alters;  // one or more statements
        std::size_t Column;
        Strings Values;
    };
    const Case cases[] = {
        {"ALTER TABLE t REDEFINE Ts DATE", 5, {"2013-05-07", "2013-05-08", "<null>", "1999-12-31"}},
        {"ALTER TABLE t REDEFINE Ts TIME", 5, {"50707123ms", "0ms", "<null>", "86399999ms"}},
        // Half away from zero, as the engine's fixed-point numbers round.
        {"ALTER TABLE t REDEFINE F INTEGER", 4, {"4", "-3", "3", "-4"}},
        {"ALTER TABLE t REDEFINE F SMALLINT", 4, {"4", "-3", "3", "-4"}},
        {"ALTER TABLE t REDEFINE F VARCHAR(4)", 4, {"3.7", "-2.5", "2.5", "-3.7"}},
        {"ALTER TABLE t REDEFINE Tm VARCHAR(12)", 6, {"10:00:00.500", "10:00:01.050", "<null>", "23:59:59.999"}},
        {"ALTER TABLE t REDEFINE Ts VARCHAR(23)",
         5,
         {"2013-05-07 14:05:07.123", "2013-05-08 00:00", "<null>", "1999-12-31 23:59:59.999"}},
        // Texts of times read back as the same times.
        {"ALTER TABLE t REDEFINE Tm VARCHAR(12); ALTER TABLE t REDEFINE Tm TIME",
         6,
         {"36000500ms", "36001050ms", "<null>", "86399999ms"}},
        {"ALTER TABLE t REDEFINE Host VARCHAR(18); ALTER TABLE t REDEFINE Host WIDECHAR(18);"
         "ALTER TABLE t REDEFINE Host VARCHAR(20)",
         2,
         {"alpha", "a-much-longer-host", "12", "<null>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Alters);
        Recreate();
        const Table before = AllRows("t");
        Run(c.Alters);
        const Table after = AllRows("t");
        ASSERT_EQ(after.size(), before.size());
        Strings values;
        for (std::size_t r = 0; r < after.size(); ++r) {
            values.push_back(after[r][c.Column]);
            for (std::size_t i = 0; i < after[r].size(); ++i) {
                if (i == c.Column) continue;
                EXPECT_EQ(after[r][i], before[r][i]) << "row " << r << " field " << i;
            }
        }
        EXPECT_EQ(values, c.Values);
        EXPECT_EQ(Check("t").first, 0) << Check("t").second;
    }
}

// What a user of cairn-sql meets: the refusal with what it would lose and
// how to go on, and the loss told when accepted.
TEST_F(DataLossTest, CairnSqlRefusesALossUnlessAccepted)
{
    const std::string script = FFolder.File("x.sql");
    std::ofstream(script) << "ALTER TABLE t ADD Must INTEGER NOT NULL;\n";
    const std::string sql = std::string(CAIRN_SQL_PATH) + " ";
    const std::string args = "'" + FFolder.Path() + "' '" + script + "'";
    const Table before = AllRows("t");
    const auto refused = RunTool(sql + args);
    EXPECT_EQ(refused.first, 1);
    EXPECT_NE(refused.second.find("SQL execution error - ALTER TABLE would lose data in 't', nothing changed: "
                                  "4 rows without a value in the column 'Must'"),
              std::string::npos)
        << refused.second;
    EXPECT_NE(refused.second.find("--accept-data-loss"), std::string::npos) << refused.second;
    EXPECT_EQ(AllRows("t"), before);
    EXPECT_EQ(Files(), (Strings{"t.dat", "t.idx", "x.sql"}));
    EXPECT_EQ(Check("t").first, 0);

    const auto accepted = RunTool(sql + "--accept-data-loss " + args);
    EXPECT_EQ(accepted.first, 0) << accepted.second;
    EXPECT_NE(accepted.second.find("ALTER TABLE: lost as accepted: 4 rows without a value in the column 'Must'"),
              std::string::npos)
        << accepted.second;
    EXPECT_TRUE(AllRows("t").empty());
    EXPECT_EQ(Check("t").first, 0);

    // An account longer than an engine message is told whole beside it.
    Recreate();
    std::ofstream(script) << "ALTER TABLE t REDEFINE Host INTEGER, REDEFINE Tm VARCHAR(2),"
                             " ADD Must_with_a_name_long_enough_to_make_the_account_long INTEGER NOT NULL;\n";
    const auto lengthy = RunTool(sql + args);
    EXPECT_EQ(lengthy.first, 1);
    EXPECT_NE(lengthy.second.find("cairn-sql: it would lose 2 values of the column 'Host' not convertible to the new "
                                  "type; 3 values of the column 'Tm' not convertible to the new type; 4 rows without a "
                                  "value in the column 'Must_with_a_name_long_enough_to_make_the_account_long'\n"),
              std::string::npos)
        << lengthy.second;

    const auto help = RunTool(sql + "--help");
    EXPECT_EQ(help.first, 0);
    EXPECT_NE(help.second.find("--accept-data-loss"), std::string::npos) << help.second;
}

}  // namespace
}  // namespace cairn::test
