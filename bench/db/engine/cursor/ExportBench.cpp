// Exports a million rows of the log table to CSV, beside SQLite exporting the
// same rows as CSV through its C API into the same 64 KiB buffered writes,
// and prints both times and their ratio. Usage:
//   cairn_export_bench [ROWS] [FOLDER] [cairn|sqlite]
// The tables are built once in FOLDER (default: the temporary folder) and
// kept there for the next run. Naming one side runs only its export, three
// times, for a profiler.

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <functional>
#include <string>
#include <time.h>
#include <tuple>
#include <unistd.h>

#include "db/engine/core/DataEngine.h"
#include "db/engine/cursor/DataCursor.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/LogTable.h"
#include "db/engine/session/DataSession.h"
#include "db/engine/table/DataTable.h"

namespace cairn {
namespace {

using TClock = std::chrono::steady_clock;

// One row's values for both builders: TimeStamp goes only to the Cairn table and Iso only to
// SQLite, and MakeRow derives both from the same ms, so the two tables hold the same instants.
struct TRow {
    double TimeStamp;
    std::string Host, From;
    std::int32_t RoundTrip, Bytes;
    const char* Status;
    std::string To;
    std::string Iso;  // the timestamp as SQLite keeps it
};

// Depends on nothing but I, so both tables get identical rows even when they are built in
// different runs.
TRow MakeRow(int I)
{
    const TDateParts day{2024, 3, 1};
    // Each row moves on by a second and a millisecond, and the remainder wraps it within one day.
    // Row 1 gives 1001 ms, 00:00:01.001; row 90061 gives 90061061, which wraps to 3661061 ms,
    // 01:01:01.061.
    const std::int32_t ms = (I * 1000 + I % 1000) % MsPerDay;
    // Dereferenced without a test: the remainder above has already kept ms below a full day.
    const TTimeParts time = *TimeFromMs(ms);
    char iso[40];
    std::snprintf(iso, sizeof iso, "2024-03-01 %02d:%02d:%02d.%03d", time.Hour, time.Minute, time.Second,
                  time.Millisecond);
    // The last part runs from 1 to 250: row 249 ends in .250 and row 250 starts again at .1. The
    // same text serves as both From and To.
    const std::string ip = "192.0.2." + std::to_string(I % 250 + 1);
    return {TimeStampFromStored({DayNumberFromDate(day), ms}), "host-" + std::to_string(I % 5000) + ".example.org",
            ip, I % 1000, 32, I % 17 == 0 ? "Timeout" : "Echo", ip, iso};
}

// The starting values are larger than any real run, so the first std::min in Seconds replaces
// them. A side that never ran keeps them.
struct TTimes {
    double Wall = 1e9;  // seconds on the clock
    double Cpu = 1e9;   // seconds of processor time, user and system
};

// Counts the processor time of all threads of this process, so work an export hands to another
// thread would still be charged to it.
double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Keeps the best of each figure in Best; returns the wall time.
double Seconds(const std::function<void()>& Action, TTimes* Best = nullptr)
{
    // The wall clock is read first here and last below, so its span encloses the processor time's
    // span.
    const auto start = TClock::now();
    const double cpuStart = CpuSeconds();
    Action();
    const double cpu = CpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(TClock::now() - start).count();
    // The two minima are kept separately, so after several rounds Wall and Cpu may come from
    // different ones.
    if (Best != nullptr) {
        Best->Wall = std::min(Best->Wall, wall);
        Best->Cpu = std::min(Best->Cpu, cpu);
    }
    return wall;
}

// --- Cairn -------------------------------------------------------------------

void PutText(const TDataCursor& Cursor, std::vector<std::uint8_t>& Record, std::uint16_t Field, const std::string& Text)
{
    // Passes the bytes with an explicit length; the terminating zero is not part of the field.
    Cursor.RecordFormat().PutField(Field, Record, {reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()});
}

void PutNumber(const TDataCursor& Cursor, std::vector<std::uint8_t>& Record, std::uint16_t Field, std::int32_t Value)
{
    std::uint8_t bytes[4];
    PutI32(bytes, Value);
    Cursor.RecordFormat().PutField(Field, Record, bytes);
}

// Fills fields 2 to 8 and leaves field 1, the Id, as InitRecord set it, as the SQLite side passes
// NULL for its own Id.
void BuildCairnTable(TDataDirectory& Directory, int Rows)
{
    TTableDefinition definition;
    definition.Fields = test::LogTableFields(true);
    // The handle from creation is closed at once; the cursor below opens the table again by name,
    // for itself alone.
    CloseDataTable(Directory, CreateDataTable(Directory, "harrowmark", false, definition), false);
    TDataCursor cursor(Directory);
    cursor.SetTableName("harrowmark");
    cursor.SetExclusive(true);
    cursor.OpenCursor();
    std::vector<std::uint8_t> record(cursor.RecordSize());
    for (int i = 1; i <= Rows; ++i) {
        const TRow row = MakeRow(i);
        // One buffer serves all rows, so it is initialised afresh before each row's fields are
        // put.
        cursor.InitRecord(record);
        std::uint8_t stamp[8];
        PutDouble(stamp, row.TimeStamp);
        cursor.RecordFormat().PutField(2, record, stamp);
        PutText(cursor, record, 3, row.Host);
        PutText(cursor, record, 4, row.From);
        PutNumber(cursor, record, 5, row.RoundTrip);
        PutNumber(cursor, record, 6, row.Bytes);
        PutText(cursor, record, 7, row.Status);
        PutText(cursor, record, 8, row.To);
        cursor.AppendRecord(record);
    }
    cursor.CloseCursor();
}

// Opens and closes its own cursor, so both fall inside the time measured around this call. The
// count returned is what main compares with the rows asked for.
std::uint32_t CairnExport(TDataDirectory& Directory, const std::string& Target)
{
    TDataCursor cursor(Directory);
    cursor.SetTableName("harrowmark");
    cursor.OpenCursor();
    TExportSettings settings;
    settings.FileName = Target;
    // Matches the header line that SqliteExport writes, so both files carry the same kind of
    // content.
    settings.Headers = true;
    const std::uint32_t rows = cursor.ExportTable(settings);
    cursor.CloseCursor();
    return rows;
}

// --- SQLite --------------------------------------------------------------------

void Check(int Result, sqlite3* Db, const char* What)
{
    // SQLITE_DONE and SQLITE_ROW are what a successful sqlite3_step returns, so the same test
    // serves steps as well as calls that answer SQLITE_OK.
    if (Result != SQLITE_OK && Result != SQLITE_DONE && Result != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", What, sqlite3_errmsg(Db));
        std::exit(1);
    }
}

// The BEGIN at the end of the script and the COMMIT after the loop put all inserts in one
// transaction; otherwise each insert would be committed on its own.
void BuildSqliteTable(sqlite3* Db, int Rows)
{
    Check(sqlite3_exec(Db,
                       "CREATE TABLE harrowmark (Id INTEGER PRIMARY KEY AUTOINCREMENT, Timestamp TEXT, "
                       "Host VARCHAR(30), FromIpAddress VARCHAR(15), MsRoundTripTime INTEGER, "
                       "BytesReceived INTEGER, Status VARCHAR(10), ToIPAddress VARCHAR(15)); BEGIN;",
                       nullptr, nullptr, nullptr),
          Db, "create");
    sqlite3_stmt* insert = nullptr;
    // NULL for the Id lets SQLite number the rows itself, which leaves seven parameters, bound as
    // 1 to 7.
    Check(sqlite3_prepare_v2(Db, "INSERT INTO harrowmark VALUES (NULL, ?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr),
          Db, "prepare");
    for (int i = 1; i <= Rows; ++i) {
        const TRow row = MakeRow(i);
        sqlite3_bind_text(insert, 1, row.Iso.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, row.Host.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, row.From.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 4, row.RoundTrip);
        sqlite3_bind_int(insert, 5, row.Bytes);
        // Status points to a string literal, which outlives the statement, so SQLite need not copy
        // it. The other texts belong to row, which ends with each turn, and are bound as
        // SQLITE_TRANSIENT.
        sqlite3_bind_text(insert, 6, row.Status, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 7, row.To.c_str(), -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(insert), Db, "insert");
        // A stepped statement must be reset before new values can be bound to it.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Check(sqlite3_exec(Db, "COMMIT;", nullptr, nullptr, nullptr), Db, "commit");
}

// CSV as SQLite's own export writes it: text quoted with quotes doubled,
// numbers as SQLite renders them, a header line, CR LF.
class TCsvWriter {
public:
    explicit TCsvWriter(const std::string& Path)
        : FFile(::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644))
    {
    }
    // Writes out the last partly filled buffer before closing. In SqliteExport this happens on
    // return, so the final write is still within the measured time.
    ~TCsvWriter()
    {
        Flush();
        ::close(FFile);
    }
    // A piece is never split, so Size must not exceed the buffer. With FFill at 65530, a piece of
    // 6 bytes would fill it exactly, and the buffer is flushed first.
    void Append(const char* Text, std::size_t Size)
    {
        if (FFill + Size >= sizeof FBuffer)
            Flush();
        std::memcpy(FBuffer + FFill, Text, Size);
        FFill += Size;
    }
    void Flush()
    {
        // An empty buffer causes no system call. A short write counts as a failure and ends the
        // program.
        if (FFill > 0 && ::write(FFile, FBuffer, FFill) != static_cast<ssize_t>(FFill))
            std::exit(1);
        FFill = 0;
    }

private:
    int FFile;
    char FBuffer[65536];
    std::size_t FFill = 0;
};

// Returns the number of rows stepped through. A step that fails ends the loop just as the end of
// the data does, so main's comparison of counts is what reveals an incomplete export.
std::uint32_t SqliteExport(sqlite3* Db, const std::string& Target)
{
    TCsvWriter out(Target);
    sqlite3_stmt* select = nullptr;
    Check(sqlite3_prepare_v2(Db, "SELECT * FROM harrowmark", -1, &select, nullptr), Db, "select");
    const int columns = sqlite3_column_count(select);
    std::string piece;
    for (int c = 0; c < columns; ++c) {
        piece = sqlite3_column_name(select, c);
        piece += c + 1 < columns ? "," : "\r\n";
        out.Append(piece.data(), piece.size());
    }
    std::uint32_t rows = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            piece.clear();
            // Must come before sqlite3_column_text, which may convert a number to text in place,
            // after which the column's type is no longer defined.
            const int type = sqlite3_column_type(select, c);
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, c));
            if (type == SQLITE_TEXT) {
                piece.push_back('"');
                for (const char* p = text; *p != '\0'; ++p) {
                    // A quote inside the text is written twice: a"b becomes "a""b" in the file.
                    if (*p == '"')
                        piece.push_back('"');
                    piece.push_back(*p);
                }
                piece.push_back('"');
            } else if (text != nullptr) {
                // Numbers go out unquoted. A NULL column yields a null pointer, skips both
                // branches and leaves the field empty.
                piece.append(text);
            }
            piece += c + 1 < columns ? "," : "\r\n";
            out.Append(piece.data(), piece.size());
        }
        ++rows;
    }
    sqlite3_finalize(select);
    return rows;
}

}  // namespace
}  // namespace cairn

int main(int argc, char** argv)
{
    using namespace cairn;
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    // The row count is part of the path, so tables of different sizes never mix, and the closing
    // slash lets file names be appended directly.
    const std::string folder =
        (argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "cairn_export_bench")
            .string() +
        "/" + std::to_string(rows) + "/";
    std::filesystem::create_directories(folder);

    TDataEngine engine;
    engine.Initialize();
    TDataSession& session = engine.StartDataSession<TDataSession>(engine);
    TDataDirectory& directory = session.OpenDataDirectory("bench", folder, false);
    if (!std::filesystem::exists(folder + "harrowmark.dat"))
        std::printf("building the Cairn table: %.2f s\n", Seconds([&] { BuildCairnTable(directory, rows); }));

    // Asked before sqlite3_open, which creates a missing file; asked afterwards, the answer would
    // be no and the table would never be built.
    const bool fresh = !std::filesystem::exists(folder + "harrowmark.sqlite");
    sqlite3* db = nullptr;
    if (sqlite3_open((folder + "harrowmark.sqlite").c_str(), &db) != SQLITE_OK)
        return 1;
    if (fresh)
        std::printf("building the SQLite table: %.2f s\n", Seconds([&] { BuildSqliteTable(db, rows); }));

    // Best of three, alternating, so both see the same state of the machine,
    // which other work shares: the processor times are the steadier figures.
    const std::string only = argc > 3 ? argv[3] : "";
    TTimes cairn, sqlite;
    for (int round = 0; round < 3; ++round) {
        // Starting at the expected count lets a side that is skipped pass the comparison below.
        std::uint32_t cairnRows = rows, sqliteRows = rows;
        if (only != "sqlite")
            Seconds([&] { cairnRows = CairnExport(directory, folder + "cairn.csv"); }, &cairn);
        if (only != "cairn")
            Seconds([&] { sqliteRows = SqliteExport(db, folder + "sqlite.csv"); }, &sqlite);
        if (cairnRows != static_cast<std::uint32_t>(rows) || sqliteRows != static_cast<std::uint32_t>(rows))
            return 1;
    }
    sqlite3_close(db);
    // With a third argument no figures are printed: the side left out still has its starting
    // times, so a ratio would mean nothing.
    if (!only.empty())
        return 0;
    std::printf("rows %d\n", rows);
    for (const auto& [name, times, file] : {std::tuple{"Cairn EXPORT TABLE", cairn, "cairn.csv"},
                                            std::tuple{"SQLite CSV export ", sqlite, "sqlite.csv"}})
        std::printf("%s  wall %.3f s (%.0f ns/row), processor %.3f s (%.0f ns/row), %ju bytes\n", name, times.Wall,
                    times.Wall * 1e9 / rows, times.Cpu, times.Cpu * 1e9 / rows,
                    static_cast<std::uintmax_t>(std::filesystem::file_size(folder + file)));
    // Below 1 means Cairn was faster: 0.40 s against 0.50 s prints 0.80, just within the target.
    std::printf("ratio Cairn/SQLite  wall %.2f, processor %.2f (target at most 0.80)\n", cairn.Wall / sqlite.Wall,
                cairn.Cpu / sqlite.Cpu);
    return 0;
}
