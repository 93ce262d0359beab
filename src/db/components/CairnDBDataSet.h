#pragma once
// TCairnDBDataSet: a dataset that reaches its table through a database of a
// session. DatabaseName names a database component of the session or a
// folder path ('/' in it); empty names the process's current folder.
//
// The dataset holds its database through 16 use flags: flag 0 while open or
// executing, flag 1 while a query is prepared. Setting the first flag opens
// (or finds) the database through the session; clearing the last returns it
// with CloseDatabase, and a temporary database stays connected when the
// session keeps connections.

#include "db/components/CairnDataSet.h"

#include <bitset>
#include <string>

namespace cairn {

class TCairnDatabase;
class TCairnSession;

enum class TDBFlag : std::uint8_t { Open = 0,
                                    Prepared = 1 };

class TCairnDBDataSet : public TCairnDataSet {
public:
    ~TCairnDBDataSet() override;

    const std::string& DatabaseName() const { return FDatabaseName; }
    // Only while closed and holding no database.
    void SetDatabaseName(const std::string& Value);
    const std::string& SessionName() const { return FSessionName; }
    void SetSessionName(const std::string& Value);

    TCairnSession& Session() const;
    // The database held; raises "Cannot perform this operation on a closed
    // database" when none is.
    TCairnDatabase& Database() const;
    bool HoldsDatabase() const { return FDatabase != nullptr; }

protected:
    void SetDBFlag(TDBFlag Flag, bool Value);
    // Runs when the last flag is cleared, before the database is returned.
    virtual void DatabaseReleasing() {}
    void CheckNoDatabase();

    void OpenCursor() override;
    void CloseCursor() override;

private:
    std::string FDatabaseName;
    std::string FSessionName;
    std::bitset<16> FDBFlags;
    TCairnDatabase* FDatabase = nullptr;
};

}  // namespace cairn
