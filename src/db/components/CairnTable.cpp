/*
 * Opens one table as a dataset: the name and open modes are set while it is closed, and
 * CreateHandle turns them into an open cursor.
 */
#include "db/components/CairnTable.h"

#include "db/components/CairnDatabase.h"
#include "db/components/ComponentErrors.h"
#include "platform/Platform.h"

namespace cairn {

using harrowmark::platform::Utf8ToLatin1;

TCairnTable::~TCairnTable()
{
    // TDataSet's destructor does not close, and by then the overrides of derived classes are out
    // of reach.
    Close();
}

void TCairnTable::SetTableName(const std::string& Value)
{
    CheckInactive();
    FTableName = Value;
}

void TCairnTable::SetExclusive(bool Value)
{
    CheckInactive();
    FExclusive = Value;
}

void TCairnTable::SetReadOnly(bool Value)
{
    CheckInactive();
    FReadOnly = Value;
}

std::unique_ptr<TDataCursor> TCairnTable::CreateHandle()
{
    if (FTableName.empty()) DatabaseError(SNoTableName);
    auto Cursor = std::make_unique<TDataCursor>(Database().DataDirectory());
    Cursor->SetTableName(Utf8ToLatin1(FTableName));
    Cursor->SetExclusive(FExclusive);
    Cursor->SetReadOnly(FReadOnly);
    Cursor->OpenCursor();
    // The cursor may be read-only without being asked to; the property takes over its answer and
    // keeps it after a close.
    FReadOnly = Cursor->ReadOnly();
    return Cursor;
}

}  // namespace cairn
