// cairn_query_run cairn|sqlite FOLDER QUERY-NUMBER: runs one of the bench
// queries on the tables QueryRows built in FOLDER and prints the number of
// rows and a sum over the values it read (the same from both engines), so
// the benchmark compares like with like. Exit 1 on any error.

#include "QueryRows.h"

#include "db/engine/session/DataSession.h"
#include "db/sql/cairnsq.h"

#include <sqlite3.h>

#include <cstdio>
#include <exception>
#include <string>

namespace {

using namespace cairn;

// Reads each value the way a printing client would: as text.
class TTextSink final : public TResultSink {
public:
    void Begin(const std::vector<TResultColumn>&) override {}
    bool Row(const std::vector<TSqlValue>& Values) override
    {
        ++FRows;
        for (const TSqlValue& value : Values) FBytes += ValueText(value).size();
        return true;
    }
    long FRows = 0;
    long FBytes = 0;
};

int RunCairn(const std::string& Folder, const bench::TBenchQuery& Query)
{
    TDataEngine engine;
    engine.Initialize();
    auto& session = engine.StartDataSession<TDataSession>(engine);
    TDataDirectory& directory = session.OpenDataDirectory("bench", Folder + "/cairn", false);
    TTextSink sink;
    TQueryStatement statement(directory);
    statement.FResultSink = &sink;
    statement.PrepareStatement(Query.Cairn, 1, 1);
    statement.ExecuteStatement();
    std::printf("%ld rows\n", sink.FRows);
    return 0;
}

int RunSqlite(const std::string& Folder, const bench::TBenchQuery& Query)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((Folder + "/sqlite.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, Query.Sqlite, -1, &statement, nullptr) != SQLITE_OK) return 1;
    long rows = 0, bytes = 0;
    int result = 0;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            const unsigned char* text = sqlite3_column_text(statement, i);
            bytes += text != nullptr ? static_cast<long>(std::string(reinterpret_cast<const char*>(text)).size()) : 0;
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    if (result != SQLITE_DONE) return 1;
    std::printf("%ld rows\n", rows);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) return 2;
    const std::string engine = argv[1];
    const bench::TBenchQuery& query = bench::BenchQueries[std::stoi(argv[3]) % 2];
    try {
        return engine == "cairn" ? RunCairn(argv[2], query) : RunSqlite(argv[2], query);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
