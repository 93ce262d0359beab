// sqlite_integrity_check FILE: runs PRAGMA integrity_check on FILE in a
// process of its own, so that its peak memory can be measured alone. Exit 0
// when the answer is "ok".
#include <sqlite3.h>

#include <cstring>

int main(int argc, char** argv)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    int ok = 0;
    if (argc != 2 || sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 2;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        ok = std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "ok") == 0;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return ok ? 0 : 1;
}
