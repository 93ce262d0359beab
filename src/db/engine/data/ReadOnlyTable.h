#pragma once
// A table read outside any session, as the command-line tools read one: its
// data file opened read-only under a table object of its own. The index and
// BLOB files join it through DataFile().DataTable().
//
// Not thread-safe; the engine must outlive the table.

#include <string>
#include <utility>

#include "db/engine/core/DataEngine.h"
#include "db/engine/data/DataFile.h"
#include "db/engine/file/BufferedFileOwner.h"

namespace cairn {

// The table object as the files see it: read-only, never exclusive, never in a
// transaction; its name is only for messages.
class TReadOnlyTableOwner final : public TBufferedFileOwner {
public:
    explicit TReadOnlyTableOwner(std::string Name) : FName(std::move(Name)) {}
    std::string TableName() const override { return FName; }
    std::string ProperDataDirectoryName() const override { return {}; }
    bool Exclusive() const override { return false; }
    bool ReadOnly() const override { return true; }
    bool InTransaction() const override { return false; }
    bool WrittenTo() const override { return false; }
    void SetWrittenTo() override {}
    bool ForceBufferFlush() const override { return false; }
    // Nothing else changes the table while it is read, as far as a reader cares.
    bool StrictChangeDetection() const override { return true; }

private:
    std::string FName;
};

// FOLDER/TABLE as a user typed it, with a trailing ".dat" dropped so that
// FOLDER/TABLE.dat names the table too.
std::string TablePathArgument(std::string Argument);

class TReadOnlyTable {
public:
    // TablePath is FOLDER/TABLE without extension; the table's name is its last part.
    TReadOnlyTable(TDataEngine& Engine, const std::string& TablePath);

    // Opens the data file, trying Password (when given) on an enciphered
    // table. Raises the engine's error when the file cannot be read.
    void Open(const std::string* Password);

    const std::string& Name() const { return FName; }
    TDataFile& DataFile() { return FDataFile; }

private:
    std::string FName;
    TReadOnlyTableOwner FOwner;
    TDataFile FDataFile;
};

}  // namespace cairn
