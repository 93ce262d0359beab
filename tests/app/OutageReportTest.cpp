// harrowmark-term --outages and --evidence: their options, the outage list
// printed over a generated log with outages planted in it, for the whole log
// and a range, and the evidence pack's rows against the rows generated; an
// empty range, a missing and a damaged table, an unwritable pack said so.

#include "app/history/HistoryTable.h"
#include "app/term/OutageReport.h"
#include "db/components/CairnSession.h"
#include "db/engine/file/FileTestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace harrowmark::app {
namespace {

// Both ways of giving a value, after a blank or after an equals sign, and both separators between
// date and time are accepted. A date alone means local midnight.
TEST(TermOptions, OutagesAndTheirRangeAreRead)
{
    const TTermOptions Options = ParseTermOptions({"--outages", "--from", "2026-12-14", "--to=2026-12-14T01:02:03", "h"});
    EXPECT_TRUE(Options.Outages);
    EXPECT_EQ(Options.From, testing::DayStart());
    // Times are in milliseconds: 01:02:03 is 3723 seconds after midnight, and 06:30 below is
    // 23400.
    EXPECT_EQ(Options.To, testing::DayStart() + 3723000);
    EXPECT_EQ(ParseTermOptions({"--outages", "--from", "2026-12-14 06:30", "h"}).From, testing::DayStart() + 23400000);

    // The cases cover options that don't go together, a reversed range, and times that look right
    // but don't exist, such as 30 February or 25:00. The message repeats the rejected text
    // unchanged.
    const struct {
        std::vector<std::string> Args;
        const char* Error;
    } Bad[] = {
        {{"--from", "2026-12-14", "h"}, "--from and --to go with --outages or --evidence"},
        {{"--outages", "--evidence", "d", "h"}, "--outages and --evidence exclude each other"},
        {{"--outages", "--from", "2026-12-15", "--to", "2026-12-14", "h"}, "--from is after --to"},
        {{"--outages", "--from", "2026-02-30", "h"}, "--from must be a local time as yyyy-mm-dd[ hh:mm[:ss]], not 2026-02-30"},
        {{"--outages", "--to", "2026-12-14 25:00", "h"}, "--to must be a local time as yyyy-mm-dd[ hh:mm[:ss]], not 2026-12-14 25:00"},
        {{"--outages", "--to", "yesterday", "h"}, "--to must be a local time as yyyy-mm-dd[ hh:mm[:ss]], not yesterday"},
        {{"--outages=1", "h"}, "--outages takes no value"},
    };
    for (const auto& C : Bad) {
        try {
            ParseTermOptions(C.Args);
            // Reached when the parser accepts a bad line. An exception of another type is not
            // caught here and fails the test by itself.
            ADD_FAILURE() << C.Error;
        } catch (const EUsageError& Error) {
            EXPECT_STREQ(Error.what(), C.Error);
        }
    }
}

// 10,000 probes a second apart but an hour's gap after the 8,000th; the
// generated dropped probes (every 50th) and three planted outages.
testing::THistoryRow PlantedRow(std::size_t I)
{
    testing::THistoryRow Row = testing::GeneratedRow(I);
    Row.Host = "a.example";
    // Must come before the lost rows are rebuilt below, since these copy the stamp. Row 8000 moves
    // from 02:13:20 to 03:13:20.
    if (I >= 8000) Row.Stamp += 3600000;
    // The last planted outage names one row, 7998, and grows to two because the generated drop at
    // 7999 follows it. The other generated drops stand alone and are not listed as outages.
    const bool Lost = (I >= 1010 && I < 1020) || (I >= 5010 && I < 5013) || I == 7998;
    if (Lost) Row = {Row.Stamp, Row.Host, "TimeOut", 4000};
    // Row 5013 is the first answer after the second outage; its 350 ms is what the report shows
    // there as worst.
    if (I == 5013) Row.MsRoundTripTime = 350;
    return Row;
}

struct TReport {
    int Status;
    std::string Out, Err;
};

// Parses and prints within the test process. The host goes last, after the caller's options.
TReport Report(const std::string& Folder, std::vector<std::string> Args)
{
    Args.insert(Args.begin(), {"--outages", "--dir", Folder});
    Args.push_back("a.example");
    std::ostringstream Out, Err;
    const int Status = PrintOutages(ParseTermOptions(Args), Out, Err);
    return {Status, Out.str(), Err.str()};
}

TEST(OutageReport, ListsThePlantedOutagesOfTheRange)
{
    cairn::testing::TTempFolder Folder;
    testing::THistoryTable Table(Folder.Path());
    Table.Create(10000, PlantedRow);

    TReport Run = Report(Folder.Path(), {"--from", "2026-12-14", "--to", "2026-12-15"});
    EXPECT_EQ(Run.Status, 0) << Run.Err;
    // An outage ends at the first answer after it: rows 1010 to 1019 are lost and row 1020
    // answers, which gives 00:16:50 to 00:17:00. The third has no answer before the hour's gap, so
    // it ends at its last lost probe, 02:13:19, and has no worst time. The totals are 10 + 3 + 1
    // seconds and 10 + 3 + 2 probes.
    EXPECT_EQ(Run.Out, "Outages of a.example from 2026-12-14 00:00:00 to 2026-12-15 00:00:00: 3\n"
                       "2026-12-14 00:16:50  2026-12-14 00:17:00  10.0 s  10 lost  worst 20 ms\n"
                       "2026-12-14 01:23:30  2026-12-14 01:23:33  3.0 s  3 lost  worst 350 ms\n"
                       "2026-12-14 02:13:18  2026-12-14 02:13:19  1.0 s  2 lost  worst -\n"
                       "Total: 14.0 s down, 15 probes lost in outages, 10000 outcomes read\n");

    Run = Report(Folder.Path(), {"--from", "2026-12-14 01:00", "--to", "2026-12-14 02:00"});
    // Both ends of the range are included: from 01:00:00 to 02:00:00 there are 3601 rows a second
    // apart.
    EXPECT_EQ(Run.Out, "Outages of a.example from 2026-12-14 01:00:00 to 2026-12-14 02:00:00: 1\n"
                       "2026-12-14 01:23:30  2026-12-14 01:23:33  3.0 s  3 lost  worst 350 ms\n"
                       "Total: 3.0 s down, 3 probes lost in outages, 3601 outcomes read\n");

    Run = Report(Folder.Path(), {"--from", "2026-12-20"});
    EXPECT_EQ(Run.Status, 0);
    // Without --to the end of the range is not fixed by the test, so the check stops before it. An
    // empty range is no failure here and returns 0, whereas --evidence returns 1 for it.
    EXPECT_EQ(Run.Out.rfind("No rows of a.example from 2026-12-20 00:00:00 to ", 0), 0u) << Run.Out;
}

TEST(OutageReport, AMissingOrDamagedTableIsSaidSo)
{
    cairn::testing::TTempFolder Folder;
    TReport Run = Report(Folder.Path(), {});
    EXPECT_EQ(Run.Status, 2);
    EXPECT_EQ(Run.Err, "harrowmark-term: Cairn Engine Error # 11010 Table or backup file 'harrowmark' does not exist\n");
    {
        testing::THistoryTable Table(Folder.Path());
        Table.Create(10, PlantedRow);
    }
    cairn::DefaultSession().FreeUnusedTemporary(Folder.Path());
    std::vector<std::uint8_t> Data = cairn::testing::ReadWholeFile(Folder.File("harrowmark.dat"));
    // Changes every one of the first 64 bytes, as XOR with a nonzero value can't leave a byte as
    // it was. The table object above is already gone, so it can't write over the damage.
    for (std::size_t I = 0; I < 64; ++I) Data[I] ^= 0x5A;
    cairn::testing::WriteWholeFile(Folder.File("harrowmark.dat"), Data);
    Run = Report(Folder.Path(), {});
    EXPECT_EQ(Run.Status, 2);
    EXPECT_EQ(Run.Out, "");
    EXPECT_EQ(Run.Err.rfind("harrowmark-term: ", 0), 0u) << Run.Err;
    // The prefix alone is 17 characters, so more than 20 means that a reason follows it.
    EXPECT_GT(Run.Err.size(), 20u) << Run.Err;
}

// Runs harrowmark-term with Arguments; its standard error in Err.
int RunTermProgram(const std::string& Arguments, std::string& Err)
{
    // The process id keeps test processes that run at the same time from sharing the file.
    const auto ErrFile = std::filesystem::temp_directory_path() / ("harrowmark-evidence-" + std::to_string(::getpid()));
    // Arguments reach the shell as they are, so callers must put paths in single quotes
    // themselves.
    const std::string Command =
        "'" HARROWMARK_TERM_PROGRAM "' " + Arguments + " >/dev/null 2>'" + ErrFile.string() + "' </dev/null";
    const int Raw = std::system(Command.c_str());
    std::ifstream In(ErrFile);
    Err.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    std::filesystem::remove(ErrFile);
    // Gives -1, which no exit code can be, when the command did not end by exiting.
    return WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
}

// The row a pack's line stands for, found from its local time, and the
// instant its two times name.
std::size_t RowOfLocalTime(const QString& Local)
{
    const QDateTime Midnight(QDate(2026, 12, 14), QTime(0, 0));
    // Takes the first 23 characters, date and time down to milliseconds, and drops the zone that
    // may follow. Rows are a second apart, so the seconds since midnight are the row number:
    // 01:23:33 is row 5013. After the gap an hour is taken off: 03:13:20 is 11600 seconds and row
    // 8000.
    const qint64 Seconds = Midnight.secsTo(QDateTime::fromString(Local.left(23), "yyyy-MM-ddTHH:mm:ss.zzz"));
    return static_cast<std::size_t>(Seconds >= 8000 + 3600 ? Seconds - 3600 : Seconds);
}

// Checks one line of the pack, from either file, against the row generated for its time. The
// milliseconds of a lost probe are not compared.
void ExpectRow(const QString& Local, const QString& Utc, bool Received, double Ms)
{
    const std::size_t I = RowOfLocalTime(Local);
    const testing::THistoryRow Row = PlantedRow(I);
    EXPECT_EQ(QDateTime::fromString(Local, Qt::ISODateWithMs), QDateTime::fromString(Utc, Qt::ISODateWithMs))
        << "one instant: " << Local.toStdString() << " " << Utc.toStdString();
    EXPECT_TRUE(Utc.endsWith('Z'));
    EXPECT_EQ(Received, Row.Status == "Echo") << I;
    if (Received) {
        EXPECT_EQ(Ms, Row.MsRoundTripTime) << I;
    }
}

TEST(EvidencePack, HoldsTheRowsOfTheRangeTheGraphAndTheReport)
{
    cairn::testing::TTempFolder Folder;
    {
        testing::THistoryTable Table(Folder.Path());
        Table.Create(10000, PlantedRow);
    }
    // The program run next is another process that opens the same table, so the block above has to
    // end the table object first.
    cairn::DefaultSession().FreeUnusedTemporary(Folder.Path());
    const std::string Pack = Folder.Path() + "pack";
    std::string Err;
    ASSERT_EQ(RunTermProgram("--evidence '" + Pack + "' --from '2026-12-14 00:10' --to '2026-12-14 01:30' --dir '" +
                                 Folder.Path() + "' a.example",
                             Err),
              0)
        << Err;

    // 00:10:00 to 01:30:00, both ends: rows 600 to 5400.
    constexpr std::size_t Rows = 4801;
    QFile Csv(QString::fromStdString(Pack + "/rows.csv"));
    ASSERT_TRUE(Csv.open(QIODevice::ReadOnly));
    // Skipping empty parts drops the one after the last line's ending, so the count is the header
    // and the rows.
    QStringList Lines = QString::fromUtf8(Csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(Lines.size(), static_cast<qsizetype>(Rows + 1));
    // Also removes the header, so that the loop sees data rows alone.
    EXPECT_EQ(Lines.takeFirst(), "time_local,time_utc,host,received,round_trip_ms");
    EXPECT_TRUE(Lines.front().startsWith("2026-12-14T00:10:00.000")) << Lines.front().toStdString();
    for (const QString& Line : Lines) {
        // A plain split is enough because the quoted host holds no comma.
        const QStringList F = Line.split(',');
        ASSERT_EQ(F.size(), 5) << Line.toStdString();
        EXPECT_EQ(F[2], "\"a.example\"");
        ExpectRow(F[0], F[1], F[3] == "1", F[4].toDouble());
    }

    QFile Json(QString::fromStdString(Pack + "/rows.json"));
    ASSERT_TRUE(Json.open(QIODevice::ReadOnly));
    const QJsonObject Root = QJsonDocument::fromJson(Json.readAll()).object();
    EXPECT_EQ(Root["host"].toString(), "a.example");
    const QJsonArray JsonRows = Root["rows"].toArray();
    ASSERT_EQ(JsonRows.size(), static_cast<qsizetype>(Rows));
    for (const auto& Value : JsonRows) {
        const QJsonObject Row = Value.toObject();
        ExpectRow(Row["time_local"].toString(), Row["time_utc"].toString(), Row["received"].toBool(),
                  Row["round_trip_ms"].toDouble());
    }

    // An image that can't be loaded has size 0 by 0, so this also fails when the file is missing.
    EXPECT_EQ(QImage(QString::fromStdString(Pack + "/graph.png")).size(), QSize(1200, 500));
    QFile Pdf(QString::fromStdString(Pack + "/report.pdf"));
    ASSERT_TRUE(Pdf.open(QIODevice::ReadOnly));
    const QByteArray Report = Pdf.readAll();
    EXPECT_TRUE(Report.startsWith("%PDF-"));
    // The character after /Page is part of the search, so that the /Pages node of the document is
    // not counted as a page.
    EXPECT_EQ(Report.count("/Type /Page\n") + Report.count("/Type /Page\r") + Report.count("/Type /Page "), 1)
        << "one page";
    // Kept with the tests' output, to be looked at.
    const std::filesystem::path Kept = std::filesystem::path(HARROWMARK_ARTIFACTS) / "evidence-pack";
    // A copy left by an earlier run has to go first, since copying onto existing files is an
    // error. The parent is made separately because the copy creates just the last folder.
    std::filesystem::remove_all(Kept);
    std::filesystem::create_directories(Kept.parent_path());
    std::filesystem::copy(Pack, Kept);
}

TEST(EvidencePack, NoRowsOrAnUnwritableFolderIsSaidSoAndWritesNothing)
{
    cairn::testing::TTempFolder Folder;
    {
        testing::THistoryTable Table(Folder.Path());
        Table.Create(100, PlantedRow);
    }
    cairn::DefaultSession().FreeUnusedTemporary(Folder.Path());
    std::string Err;
    EXPECT_EQ(RunTermProgram("--evidence '" + Folder.Path() + "pack' --from 2027-01-01 --dir '" + Folder.Path() +
                                 "' a.example",
                             Err),
              1);
    // Qt may say something of its own before.
    EXPECT_NE(Err.find("harrowmark-term: No rows of a.example from 2027-01-01 00:00:00 to "), std::string::npos) << Err;
    // The range has to be found empty before the folder is made, or an empty pack would be left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(Folder.Path() + "pack"));

    // A file where the folder should be.
    std::ofstream(Folder.Path() + "taken") << "x";
    // Exit code 2 marks a failure, as for a damaged table, and sets it apart from the 1 for a
    // range without rows.
    EXPECT_EQ(RunTermProgram("--evidence '" + Folder.Path() + "taken' --dir '" + Folder.Path() + "' a.example", Err), 2);
    EXPECT_NE(Err.find("harrowmark-term: Cannot make the folder " + Folder.Path() + "taken\n"), std::string::npos) << Err;
}

}  // namespace
}  // namespace harrowmark::app
