// TTableCreation: creating whole tables; the cursor's emptying of one, and
// the checks both run.
#include "db/engine/core/DataEngine.h"
#include "db/engine/cursor/TableCreation.h"

#include "db/engine/cursor/DataCursor.h"

namespace cairn {

namespace {

// Slot 0 becomes the primary index, the slots after it the secondary ones, and the full-text slot
// gives only its list of fields.
TTableDefinition DefinitionOf(const TTableStructure& Structure)
{
    TTableDefinition definition;
    definition.Fields = Structure.Fields;
    definition.PrimaryIndex = Structure.Indexes[0];
    definition.HasPrimaryIndex = true;
    // IndexCount leaves out the primary index, hence the inclusive end: a count of 2 copies slots
    // 1 and 2.
    for (std::size_t slot = 1; slot <= Structure.IndexCount; ++slot)
        definition.SecondaryIndexes.push_back(Structure.Indexes[slot]);
    const TIndexDefinition& text = Structure.Indexes[FullTextSlot];
    // Only the first KeyFieldCount entries are in use; a count of 0 leaves the list empty.
    definition.TextIndexFields.assign(text.KeyFields.begin(), text.KeyFields.begin() + text.KeyFieldCount);
    definition.LocaleID = Structure.LocaleID;
    definition.UserMajorVersion = Structure.UserMajorVersion;
    definition.UserMinorVersion = Structure.UserMinorVersion;
    definition.IndexPageSize = Structure.IndexPageSize;
    definition.BlobBlockSize = Structure.BlobBlockSize;
    definition.Description = Structure.Description;
    if (Structure.Encrypted)
        definition.Password = Structure.Password;
    // A negative counter, such as the -1 that a restructure takes for keeping the present value,
    // starts the new table at 0.
    definition.LastAutoIncID = Structure.LastAutoInc < 0 ? 0 : Structure.LastAutoInc;
    return definition;
}

}  // namespace

void TDataCursor::CheckWholeTableAccess() const
{
    CheckExclusive();
    FDataDirectory.CheckNotReadOnly(ProperTableName());
    CheckNotReadOnly();
}

void TDataCursor::CreateTable(TTableStructure& Structure, bool Overwrite)
{
    TTableCreation(*this).Create(Structure, Overwrite);
}

void TTableCreation::Create(TTableStructure& Structure, bool Overwrite)
{
    FCursor.CheckNotOpen();
    FCursor.CheckWholeTableAccess();
    ValidateTableStructure(FCursor.FDataDirectory.DataEngine(), FCursor.ProperTableName(), Structure);
    // The existence test comes after validation, so a bad structure is reported even when the
    // table exists too.
    if (!Overwrite && FCursor.FDataDirectory.DataTableExists(FCursor.FTableName, false, false))
        FCursor.CheckError(CAIRN_TABLEEXISTS);
    CreateFiles(Structure, false);
}

// Validates nothing and does not look for an existing table; the caller must have done both.
void TTableCreation::CreateFiles(const TTableStructure& Structure, bool CreateExclusive)
{
    TTableDefinition definition = DefinitionOf(Structure);
    definition.CreateExclusive = CreateExclusive;
    TDataTable& table = CreateDataTable(FCursor.FDataDirectory, FCursor.FTableName, false, definition);
    // Created tables are flushed on close; the cursor stays closed.
    CloseDataTable(FCursor.FDataDirectory, table, false);
}

void TDataCursor::EmptyTable()
{
    if (!FIsOpen)
        CheckError(CAIRN_OSENOENT);
    CheckWholeTableAccess();
    FDataTable->EmptyTable();
    SynchLastUpdateStamps();
    // Emptying keeps the active index, or takes slot 0 when none was set; bounds and position are
    // reset after it because they referred to the old rows.
    SetActiveIndex(FIndexPos == IndexPosNone ? 0 : FIndexPos);
    ResetBounds();
    SetToBegin();
}

}  // namespace cairn
