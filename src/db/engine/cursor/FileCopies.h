#pragma once
// Copies of a table's files, taken before the table is changed in place, so
// that a change that fails or is abandoned can be taken back, and kept as the
// backups when it succeeds.
//
// A copy lies beside the table (renames never cross file systems) under a
// temporary name created exclusively, never over a file or link that exists.
// Restore writes each copy back over its file, which must still be open,
// its caches dropped; Keep needs the table closed, it renames the copies onto
// the backup names. Copies not kept are deleted when the object goes.

#include "db/engine/file/EngineFile.h"
#include "db/engine/table/DirectoryTables.h"

#include <string>
#include <vector>

namespace cairn {

class TFileCopies {
public:
    explicit TFileCopies(TDataDirectory& Directory);
    ~TFileCopies();
    TFileCopies(const TFileCopies&) = delete;
    TFileCopies& operator=(const TFileCopies&) = delete;

    // Copies the whole of Source (flushed by the caller, and open until
    // Restore or Keep), for Restore, and for Keep under the name Backup.
    void Copy(TEngineFile& Source, const std::string& Backup);
    bool Empty() const { return FCopies.empty(); }
    // Deletes the files on the backup names that Keep will need; the live
    // table is there while this runs.
    void ClearBackups();
    // Writes each copy back over its file.
    void Restore();
    // Moves each copy onto its backup name.
    void Keep();

private:
    struct TCopy {
        std::string Temporary;
        std::string Backup;
        TEngineFile* Source;
    };
    // Raises the code behind a negated registry result, naming FileName.
    void Raise(std::int32_t Result, const std::string& FileName) const;
    // Renames From to To, over a file that exists.
    void Replace(const std::string& From, const std::string& To);

    TDataDirectory& FDirectory;
    std::vector<TCopy> FCopies;
};

}  // namespace cairn
