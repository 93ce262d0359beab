/*
 * Ties an open dataset to a database of its session. Opening sets a use flag, and the first flag
 * set fetches the database; closing clears the flag, and the last one cleared gives the database
 * back. The names can change only while no database is held, because the session is looked up by
 * name each time.
 */
#include "db/components/CairnDBDataSet.h"

#include "db/components/CairnDatabase.h"
#include "db/components/CairnEngine.h"
#include "db/components/CairnSession.h"
#include "db/components/ComponentErrors.h"

namespace cairn {

TCairnDBDataSet::~TCairnDBDataSet()
{
    // Closing here, while the cursor steps still exist, frees the cursor
    // before its folder can go.
    Close();
    // Cleared directly, not through SetDBFlag, because a descendant's DatabaseReleasing can no
    // longer run in this destructor.
    FDBFlags.reset();
    if (FDatabase) Session().CloseDatabase(*FDatabase);
}

void TCairnDBDataSet::CheckNoDatabase()
{
    CheckInactive();
    if (FDatabase) DatabaseError(SDatabaseOpen);
}

void TCairnDBDataSet::SetDatabaseName(const std::string& Value)
{
    CheckNoDatabase();
    FDatabaseName = Value;
}

void TCairnDBDataSet::SetSessionName(const std::string& Value)
{
    CheckNoDatabase();
    FSessionName = Value;
}

TCairnSession& TCairnDBDataSet::Session() const
{
    return CairnEngine().FindSession(FSessionName);
}

TCairnDatabase& TCairnDBDataSet::Database() const
{
    if (!FDatabase) DatabaseError(SDatabaseClosed);
    return *FDatabase;
}

void TCairnDBDataSet::SetDBFlag(TDBFlag Flag, bool Value)
{
    const auto Bit = static_cast<std::size_t>(Flag);
    // A repeated set or clear does nothing, so the dataset never takes or returns the database
    // twice.
    if (FDBFlags.test(Bit) == Value) return;
    if (Value) {
        if (FDBFlags.none()) FDatabase = &Session().OpenDatabase(FDatabaseName);
        FDBFlags.set(Bit);
        return;
    }
    FDBFlags.reset(Bit);
    if (FDBFlags.any()) return;
    DatabaseReleasing();
    TCairnDatabase* Database = FDatabase;
    FDatabase = nullptr;
    if (Database) Session().CloseDatabase(*Database);
}

void TCairnDBDataSet::OpenCursor()
{
    SetDBFlag(TDBFlag::Open, true);
    TCairnDataSet::OpenCursor();
}

void TCairnDBDataSet::CloseCursor()
{
    // The cursor goes first, since it works on tables of the database the flag holds.
    TCairnDataSet::CloseCursor();
    SetDBFlag(TDBFlag::Open, false);
}

}  // namespace cairn
