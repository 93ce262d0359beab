#pragma once
// TTableExport: the body of TDataCursor::ExportTable (DataCursor.h says what
// it does and raises): every record of the cursor's table, from the first in
// the active index, into the settings' delimited text file, read in batches
// each under the table read lock (TableExportBatch.cpp says what other
// processes' changes do to the file).
//
// One object runs one export on an open cursor and goes with it; the cursor
// and the settings outlive it. Not thread-safe, as the cursor is not.

#include "db/engine/core/DataBitmap.h"
#include "db/engine/cursor/ExportSettings.h"
#include "db/engine/data/FieldDefinition.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cairn {

class TDataCursor;

class TTableExport {
public:
    TTableExport(TDataCursor& Cursor, const TExportSettings& Settings) : FCursor(Cursor), FSettings(Settings) {}
    // The number of records written.
    std::uint32_t Run();

private:
    // Where an export stands in the active index, and the records of the
    // batch it read last.
    struct TBatch {
        std::vector<std::uint8_t> After;  // the last key read; empty: from the first
        bool Started = false;
        std::int32_t LastRecordIDAtStart = 0;
        bool KeysCanMove = false;          // KeysCanMove()
        TDataBitmap Written;               // the record identifiers written so far, where keys can move
        bool Passing = false;              // a closing pass: only rows there at the start
        bool Changed = false;              // another process changed the table meanwhile
        std::vector<std::uint8_t> Images;  // Count records of the cursor's record size
        std::size_t Count = 0;
    };
    static constexpr std::size_t BatchRecords = 1024;

    std::vector<TFieldDefinition> Fields() const;
    // Reads the next batch under the table read lock; false once the end of
    // the index was reached (the batch may still hold records).
    bool ReadBatch(TBatch& Batch);
    // Whether a change of a record can change its key in the active index.
    bool KeysCanMove() const;
    void CheckTarget(const std::string& FileName) const;
    // 11310 for a delimiter or decimal separator the text could not be read back with.
    void CheckForm() const;
    [[noreturn]] void RaiseValueError(const TFieldDefinition& Field) const;

    TDataCursor& FCursor;
    const TExportSettings& FSettings;
};

}  // namespace cairn
