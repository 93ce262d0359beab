/*
 * Reads a log slice by slice until the reader reports no more, and collects outages, address and
 * row count after the last slice.
 */
#include "app/history/HostLog.h"

namespace harrowmark::app {

THostLog ReadHostLog(const std::string& Folder, const THistoryQuery& Query)
{
    THostLog Log;
    THistoryReader Reader(Folder, "harrowmark", Query);
    TOutageFinder Finder;
    for (bool More = true; More;) {
        // Marks where this slice's points begin, so that each reaches the finder once.
        const std::size_t Before = Log.Points.size();
        More = Reader.ReadSlice(10000, Log.Points);
        for (std::size_t I = Before; I < Log.Points.size(); ++I) Finder.Add(Log.Points[I]);
    }
    Log.Outages = Finder.Finished();
    Log.Address = Reader.Address();
    Log.RowsRead = Reader.RowsRead();
    return Log;
}

}  // namespace harrowmark::app
