/*
 * Scans the route log table from first row to last and collects the route changes of the queried
 * host within the queried time, in the order the table yields them.
 */
#include "app/history/RouteMarks.h"

#include "app/core/RouteLog.h"
#include "db/components/cairntb.h"
#include "db/engine/cairneng.h"

namespace harrowmark::app {

std::vector<TRouteMark> ReadRouteMarks(const std::string& Folder, const THistoryQuery& Query)
{
    cairn::TCairnTable Table;
    Table.SetDatabaseName(Folder);
    Table.SetTableName(RouteLogTableName);
    Table.SetReadOnly(true);
    try {
        Table.Open();
    } catch (const cairn::ECairnEngineError& Error) {
        // A table that does not exist yields an empty list; other engine errors go on to the
        // caller.
        if (Error.ErrorCode() == cairn::CAIRN_OSENOENT) return {};
        throw;
    }
    cairn::TField& Stamp = Table.FieldByName("Timestamp");
    cairn::TField& Host = Table.FieldByName("Host");
    cairn::TField& Old = Table.FieldByName("OldRoute");
    cairn::TField& New = Table.FieldByName("NewRoute");
    std::vector<TRouteMark> Marks;
    for (Table.First(); !Table.Eof(); Table.Next()) {
        std::uint8_t Bytes[sizeof(double)] = {};
        // A row without a stamp cannot be placed in time and is skipped.
        if (!Table.GetFieldData(Stamp, Bytes)) continue;
        const double When = cairn::GetDouble(Bytes);
        // Both ends of the range are included.
        if (When < Query.From || When > Query.To || Host.AsString() != Query.Host) continue;
        Marks.push_back({When, Old.AsString(), New.AsString()});
    }
    return Marks;
}

}  // namespace harrowmark::app
