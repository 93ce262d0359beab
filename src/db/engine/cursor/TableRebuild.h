#pragma once
// The full rebuild of a restructure: every record copied into a temporary
// table of the new structure, then the temporary table put in the old one's
// place.
//
// Safety of the table's contents:
//  - the temporary table lies in the table's own folder (renames never cross
//    file systems), under a name created exclusively (never over a file or
//    link that exists), and is flushed to the disk before anything else;
//  - BLOB values are read from the old table's BLOB file and stored anew
//    in the new one's, so each record's values follow it;
//  - values that cannot be carried over (9729 to 9732 on appending, a failed
//    conversion or a cut text, a dropped column) are reported through the
//    data-lost callback and counted; when one was refused, the copy still
//    runs to its end to count the rest, then the temporary table goes and
//    the old table stays as it was; any other error, and an interrupt
//    request, abandon the rebuild at once, with the same result;
//  - the table's restructure marker (RestructureMarker.h) is held from
//    before the temporary table is made: a kill while filling leaves the
//    next open to delete the temporary table; once the new table is on the
//    disk, the old files are moved aside (to the backups, or to a temporary
//    name with NoBackup) and the new ones moved in, and a kill or a failing
//    rename part-way leaves the next open to carry the swap forward.
//    Existing backups are deleted only while the live table is still in
//    place, and the old files only once the new table is.

#include "db/engine/cursor/DataCursor.h"
#include "db/engine/cursor/RestructureReport.h"
#include "db/engine/table/RestructureMarker.h"

#include <string>

namespace cairn {

class TTableRebuild {
public:
    // Old is open, exclusive; it is closed when Run returns or raises.
    TTableRebuild(TDataCursor& Old, TTableStructure Structure, bool NoBackup);
    TRestructureOutcome Run();

private:
    std::string CreateTemporaryTable(TRestructureMarker& Marker);
    void CopyRecords(TDataCursor& New);
    void CopyRecord(TDataCursor& New, std::span<const std::uint8_t> Record, std::vector<std::uint8_t>& Image);
    // False when the value was lost; Image's field is then null.
    bool CopyBlob(TDataCursor& New, const TFieldDefinition& From, const TFieldDefinition& To,
                  std::span<const std::uint8_t> Record, std::span<std::uint8_t> Image);
    void FinishNewTable(TDataCursor& New);
    void Install(const std::string& TempName, TRestructureMarker& Marker);
    TTableStructure Renumbered() const;

    TDataCursor& FOld;
    TDataDirectory& FDirectory;
    TTableStructure FStructure;  // field numbers of the old table, new ones added
    bool FNoBackup;
    TRestructureReport FReport;
};

}  // namespace cairn
