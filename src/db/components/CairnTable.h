#pragma once
// TCairnTable: the dataset of one table. Open makes a cursor on the table in
// the database's folder; a missing table raises the engine's 11010 ("Table or
// backup file '<name>' does not exist") and leaves the table closed without
// a cursor or a database reference. A table whose files are read-only opens
// read-only.

#include "db/components/CairnDBDataSet.h"

#include <string>

namespace cairn {

class TCairnTable : public TCairnDBDataSet {
public:
    ~TCairnTable() override;

    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& Value);
    bool Exclusive() const { return FExclusive; }
    void SetExclusive(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);

protected:
    std::unique_ptr<TDataCursor> CreateHandle() override;

private:
    std::string FTableName;
    bool FExclusive = false;
    bool FReadOnly = false;
};

}  // namespace cairn
