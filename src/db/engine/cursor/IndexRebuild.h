#pragma once
// The index rebuild of a restructure: new index definitions over the same
// records. The data file keeps its records in place; the index file gets the
// new definitions and, when any tree changes, every tree built anew from
// the records.
//
// Safety of the table's contents:
//  - the index file is copied aside before it is touched; an abandoned or
//    failed rebuild puts the copy back, so the table is as it was;
//  - a record that breaks a unique key of the new indexes is reported
//    (dlKeyViolation); when the handler goes on it is removed from the table,
//    but only after every record was indexed and after the data file (and
//    the BLOB file) was copied aside too: the copies become the backups
//    .dbk and .bbk beside the index backup .ibk, so a removed record is
//    never gone without a copy, unless NoBackup asked for none;
//  - a refused duplicate is still counted with the rest, then the rebuild is
//    abandoned; any other error, and an interrupt request, abandon it at once.

#include "db/engine/cursor/DataCursor.h"
#include "db/engine/cursor/FileCopies.h"
#include "db/engine/cursor/RestructureReport.h"

#include <cstdint>
#include <vector>

namespace cairn {

class TIndexRebuild {
public:
    // Old is open, exclusive; it is closed when Run returns or raises.
    TIndexRebuild(TDataCursor& Old, TTableStructure Structure, bool NoBackup);
    TRestructureOutcome Run();

private:
    bool TreesChange() const;
    void ApplyDefinitions(bool Trees);
    void IndexRecords();
    void RemoveRecords();
    void CopyAside(TEngineFile& File, const std::string& BackupExtension);
    void Abandon();

    TDataCursor& FOld;
    TDataDirectory& FDirectory;
    TTableStructure FStructure;
    bool FNoBackup;
    TRestructureReport FReport;
    TFileCopies FCopies;
    std::vector<std::int32_t> FRemoved;  // slots of records that break a unique key
};

}  // namespace cairn
