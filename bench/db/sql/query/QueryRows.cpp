/*
 * Generates the log rows for the query benchmark and loads them into a Cairn table and a SQLite
 * database, next to the query texts for both. Each row is computed from its index and the row
 * total alone, so the two loaders can run one after the other and still store matching values.
 * Cairn receives the timestamp as an encoded double, SQLite as ISO text. A stamp file holding the
 * row count is written after both loads and lets later runs reuse the tables.
 */
#include "QueryRows.h"

#include "db/engine/cursor/DataCursor.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DateTimeCodec.h"
#include "db/engine/session/DataSession.h"
#include "db/sql/cairnsq.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace cairn::bench {

// QueryBench.cpp picks entries by index, so their order matters. The day range is half open and
// takes in all of 2024-03-02. SQLite compares the timestamps as text, which works because
// '2024-03-02 00:00:00.000' sorts after its prefix '2024-03-02'.
const TBenchQuery BenchQueries[2] = {
    {"AveragePerHostOneDay",
     "SELECT Host, AVG(MsRoundTripTime), COUNT(*) FROM harrowmark WHERE \"Timestamp\" >= '2024-03-02' AND "
     "\"Timestamp\" < '2024-03-03' GROUP BY Host ORDER BY Host",
     "SELECT Host, AVG(MsRoundTripTime), COUNT(*) FROM harrowmark WHERE Timestamp >= '2024-03-02' AND "
     "Timestamp < '2024-03-03' GROUP BY Host ORDER BY Host"},
    {"TimeoutsAfter22",
     "SELECT RecordID, \"Timestamp\", Host FROM harrowmark WHERE Status = 'Timeout' AND "
     "CAST(\"Timestamp\" AS TIME) >= '22:00'",
     "SELECT rowid, Timestamp, Host FROM harrowmark WHERE Status = 'Timeout' AND time(Timestamp) >= '22:00'"},
};

TQueryRow MakeQueryRow(std::int64_t I, std::int64_t Rows)
{
    TQueryRow row;
    const std::int64_t span = 3LL * MsPerDay;
    const std::int64_t at = I * span / (Rows > 0 ? Rows : 1);
    row.Day = DayNumberFromDate({2024, 3, 1}) + static_cast<std::int32_t>(at / MsPerDay);
    row.Ms = static_cast<std::int32_t>(at % MsPerDay);
    const TDateParts date = *DateFromDayNumber(row.Day);
    const TTimeParts time = *TimeFromMs(row.Ms);
    char iso[40];
    // Zero padding gives every part a fixed width, so the order of the texts is the order of the
    // times.
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d %02d:%02d:%02d.%03d", date.Year, date.Month, date.Day, time.Hour,
                  time.Minute, time.Second, time.Millisecond);
    row.Iso = iso;
    row.Host = "host" + std::to_string(I % 50) + ".example.net";
    // 37 and 1000 have no common factor, so all values from 0 to 999 occur before any repeats: row
    // 27 gives 999, row 28 gives 36.
    row.RoundTrip = static_cast<std::int32_t>(I * 37 % 1000);
    row.Status = I % 17 == 0 ? "Timeout" : "Echo";
    return row;
}

namespace {

void RunScript(TDataDirectory& Directory, const char* Sql)
{
    TQueryStatement statement(Directory);
    statement.PrepareStatement(Sql, 1, 1);
    statement.ExecuteStatement();
}

void PutText(TDataCursor& Cursor, std::vector<std::uint8_t>& Record, std::uint16_t Field, const std::string& Text)
{
    Cursor.RecordFormat().PutField(Field, Record, {reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()});
}

void BuildCairn(const std::string& Folder, std::int64_t Rows)
{
    // Clears the remains of an earlier build, whose table would clash with CREATE TABLE.
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    TDataEngine engine;
    engine.Initialize();
    auto& session = engine.StartDataSession<TDataSession>(engine);
    TDataDirectory& directory = session.OpenDataDirectory("bench", Folder, false);
    RunScript(directory,
              "CREATE TABLE harrowmark (\"Id\" AUTOINC, \"Timestamp\" TIMESTAMP DEFAULT CURRENT_TIMESTAMP, "
              "\"Host\" VARCHAR(30), \"FromIpAddress\" VARCHAR(15), \"MsRoundTripTime\" INTEGER, "
              "\"BytesReceived\" INTEGER, Status VARCHAR(10), ToIPAddress VARCHAR(15), PRIMARY KEY (\"RecordID\"))");
    TDataCursor cursor(directory);
    cursor.SetTableName("harrowmark");
    cursor.SetExclusive(true);
    cursor.OpenCursor();
    std::vector<std::uint8_t> record(cursor.RecordSize());
    for (std::int64_t i = 0; i < Rows; ++i) {
        const TQueryRow row = MakeQueryRow(i, Rows);
        cursor.InitRecord(record);
        std::uint8_t bytes[8];
        // The buffer serves three fields in turn: all 8 bytes for the timestamp, then the first 4
        // for each integer.
        PutDouble(bytes, TimeStampFromStored({row.Day, row.Ms}));
        cursor.RecordFormat().PutField(2, record, bytes);
        PutText(cursor, record, 3, row.Host);
        PutText(cursor, record, 4, "10.0.0.1");
        PutI32(bytes, row.RoundTrip);
        cursor.RecordFormat().PutField(5, record, {bytes, 4});
        PutI32(bytes, 64);
        cursor.RecordFormat().PutField(6, record, {bytes, 4});
        PutText(cursor, record, 7, row.Status);
        PutText(cursor, record, 8, "10.0.0.2");
        cursor.AppendRecord(record);
    }
    cursor.CloseCursor();
}

void Check(int Result, sqlite3* Db)
{
    // Success has several codes: exec and prepare return SQLITE_OK, a finished INSERT step returns
    // SQLITE_DONE.
    if (Result != SQLITE_OK && Result != SQLITE_DONE && Result != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(Db));
}

void BuildSqlite(const std::string& File, std::int64_t Rows)
{
    std::filesystem::remove(File);
    sqlite3* db = nullptr;
    sqlite3_open(File.c_str(), &db);
    // The script ends with BEGIN, so the inserts below share one transaction until the COMMIT.
    Check(sqlite3_exec(db,
                       "CREATE TABLE harrowmark (Id INTEGER PRIMARY KEY AUTOINCREMENT, Timestamp TEXT, Host VARCHAR(30), "
                       "FromIpAddress VARCHAR(15), MsRoundTripTime INTEGER, BytesReceived INTEGER, Status VARCHAR(10), "
                       "ToIPAddress VARCHAR(15)); BEGIN;",
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_stmt* insert = nullptr;
    // NULL for Id lets SQLite assign the key.
    Check(sqlite3_prepare_v2(db, "INSERT INTO harrowmark VALUES (NULL, ?, ?, '10.0.0.1', ?, 64, ?, '10.0.0.2')", -1,
                             &insert, nullptr),
          db);
    for (std::int64_t i = 0; i < Rows; ++i) {
        const TQueryRow row = MakeQueryRow(i, Rows);
        // SQLite copies the text, since row ends with each turn while the binding stays. Status
        // points to a string literal and needs no copy.
        sqlite3_bind_text(insert, 1, row.Iso.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, row.Host.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, row.RoundTrip);
        sqlite3_bind_text(insert, 4, row.Status, -1, SQLITE_STATIC);
        Check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    // sqlite3_close refuses to close a connection that still has an unfinalized statement.
    sqlite3_finalize(insert);
    Check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

}  // namespace

void BuildQueryTables(const std::string& Folder, std::int64_t Rows)
{
    const std::string stamp = Folder + "/rows";
    std::ifstream in(stamp);
    std::int64_t built = -1;
    // A missing or unreadable stamp fails the read and leads to a build. Only the row count is
    // compared, so after a change to MakeQueryRow or the table layout the old folder must be
    // deleted by hand.
    if (in >> built && built == Rows) return;
    // Has to come first: it creates Folder along with the cairn folder, and the SQLite file and
    // the stamp are placed there.
    BuildCairn(Folder + "/cairn", Rows);
    BuildSqlite(Folder + "/sqlite.db", Rows);
    // Written last, so a first build that throws leaves no stamp and is repeated on the next run.
    std::ofstream(stamp) << Rows;
}

}  // namespace cairn::bench
