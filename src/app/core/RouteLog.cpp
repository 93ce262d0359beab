/*
 * Keeps a table of route changes, adding one row per change. Open has to succeed before Append,
 * which inserts into the table it leaves open.
 */
#include "app/core/RouteLog.h"

#include "app/core/PathTable.h"
#include "db/components/cairntb.h"
#include "db/engine/cairneng.h"

namespace harrowmark::app {
TRouteLog::TRouteLog(std::string Folder) : FFolder(std::move(Folder))
{
    FTable.SetDatabaseName(FFolder);
    FTable.SetTableName(RouteLogTableName);
}

void TRouteLog::Open()
{
    try {
        FTable.Open();
        return;
    } catch (const cairn::ECairnEngineError& Error) {
        // Only missing files mean there is no table yet.
        if (Error.ErrorCode() != cairn::CAIRN_OSENOENT) throw;
    }
    cairn::TCairnQuery Query;
    for (const char* Line : {"CREATE TABLE IF NOT EXISTS \"harrowmark_routes\"", "(", "   \"Id\" AUTOINC,",
                             "   \"Timestamp\" TIMESTAMP DEFAULT CURRENT_TIMESTAMP,", "   \"Host\" VARCHAR(30),",
                             "   \"OldRoute\" VARCHAR(250),", "   \"NewRoute\" VARCHAR(250),",
                             "PRIMARY KEY (\"RecordID\") COMPRESS NONE", "LOCALE CODE 0", "USER MAJOR VERSION 1", ")"}) {
        Query.AddSQL(Line);
    }
    Query.SetDatabaseName(FFolder);
    Query.ExecSQL();
    FTable.Open();
}

void TRouteLog::Append(const std::string& Host, const icmp::TRouteChange& Change)
{
    // Outside the try: if Insert itself throws, no row has been started and there is nothing to
    // cancel.
    FTable.Insert();
    try {
        FTable.FieldByName("Host").SetAsString(Host);
        FTable.FieldByName("OldRoute").SetAsString(RouteText(Change.Before));
        FTable.FieldByName("NewRoute").SetAsString(RouteText(Change.After));
        FTable.Post();
    } catch (...) {
        // Drops the half-filled row so the table does not stay in insert mode, then lets the
        // caller see the error.
        FTable.Cancel();
        throw;
    }
}

}  // namespace harrowmark::app
