#pragma once
// The table a statement works on: the database directory it lies in and a
// cursor on it, found from the name the statement gives.
//
// A name with a '/' (or the '\' of the grammar's database\table form) names
// a path: the part up to the last separator is the folder, opened as a
// database directory (relative to the current folder), or the session's
// in-memory database when that part is "Memory" in any letter case. Any
// other name lies in the statement's own database. A trailing ".dat" (any
// case) is dropped.
//
// Names longer than 60 characters are kept whole, so that they never stand
// for another table cut to the same 60 characters: such a table does not
// exist, cannot be opened (11010) and cannot be created (11013).

#include "db/engine/cairneng.h"

#include <memory>
#include <string>

namespace cairn {

class TResultTarget {
public:
    // Resolves Name against the statement's directory. The cursor names the
    // table and will open it exclusively or shared; it is not opened.
    TResultTarget(TDataDirectory& StatementDirectory, const std::string& Name, bool Exclusive);
    ~TResultTarget();
    TResultTarget(const TResultTarget&) = delete;
    TResultTarget& operator=(const TResultTarget&) = delete;

    TDataDirectory& Directory() const { return *FDirectory; }
    TDataCursor& Table() const { return *FTable; }
    const std::string& TableName() const { return FTableName; }
    bool NameTooLong() const;
    // The table's data file exists or the table is open in the directory.
    bool Exists() const;
    // Opens the cursor (11010 for a name that cannot exist).
    void Open();
    // Opens the table, runs Action and closes the table again, also when
    // Action raises (its error is the one that passes on).
    template <class F>
    void WithOpenTable(F&& Action)
    {
        Open();
        try {
            Action(*FTable);
        } catch (...) {
            CloseAfterError();
            throw;
        }
        FTable->CloseCursor();
    }
    // Raises Code naming the table as the statement wrote it.
    [[noreturn]] void Raise(std::uint16_t Code) const;

private:
    void CloseAfterError() noexcept;

    TDataDirectory* FDirectory = nullptr;
    std::string FTableName;
    std::unique_ptr<TDataCursor> FTable;
};

}  // namespace cairn
