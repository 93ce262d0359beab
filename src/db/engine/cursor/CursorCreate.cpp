// TDataCursor: creating and emptying whole tables.
#include "db/engine/core/DataEngine.h"
#include "db/engine/cursor/DataCursor.h"

namespace cairn {

namespace {

// Slot 0 is the primary index and slots 1 to IndexCount, inclusive, are the secondary ones: with
// IndexCount 2, slots 1 and 2 are copied. The full-text index has a fixed slot of its own and
// gives only its fields.
TTableDefinition DefinitionOf(const TTableStructure& Structure)
{
    TTableDefinition definition;
    definition.Fields = Structure.Fields;
    definition.PrimaryIndex = Structure.Indexes[0];
    definition.HasPrimaryIndex = true;
    for (std::size_t slot = 1; slot <= Structure.IndexCount; ++slot)
        definition.SecondaryIndexes.push_back(Structure.Indexes[slot]);
    const TIndexDefinition& text = Structure.Indexes[FullTextSlot];
    definition.TextIndexFields.assign(text.KeyFields.begin(), text.KeyFields.begin() + text.KeyFieldCount);
    definition.LocaleID = Structure.LocaleID;
    definition.UserMajorVersion = Structure.UserMajorVersion;
    definition.UserMinorVersion = Structure.UserMinorVersion;
    definition.IndexPageSize = Structure.IndexPageSize;
    definition.BlobBlockSize = Structure.BlobBlockSize;
    definition.Description = Structure.Description;
    // A password in a structure not marked as encrypted is ignored.
    if (Structure.Encrypted)
        definition.Password = Structure.Password;
    // A negative counter, such as the -1 that AlterTable reads as "keep the current one", starts a
    // new table at 0.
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

// Structure is checked before any file is made. With Overwrite the test for an existing table is
// skipped.
void TDataCursor::CreateTable(TTableStructure& Structure, bool Overwrite)
{
    CheckNotOpen();
    CheckWholeTableAccess();
    ValidateTableStructure(FDataDirectory.DataEngine(), ProperTableName(), Structure);
    if (!Overwrite && FDataDirectory.DataTableExists(FTableName, false, false))
        CheckError(CAIRN_TABLEEXISTS);
    CreateTableFiles(Structure, false);
}

void TDataCursor::CreateTableFiles(const TTableStructure& Structure, bool CreateExclusive)
{
    TTableDefinition definition = DefinitionOf(Structure);
    definition.CreateExclusive = CreateExclusive;
    TDataTable& table = CreateDataTable(FDataDirectory, FTableName, false, definition);
    // Created tables are flushed on close; the cursor stays closed.
    CloseDataTable(FDataDirectory, table, false);
}

void TDataCursor::EmptyTable()
{
    // Comes first because the steps below use FDataTable.
    if (!FIsOpen)
        CheckError(CAIRN_OSENOENT);
    CheckWholeTableAccess();
    FDataTable->EmptyTable();
    SynchLastUpdateStamps();
    // The chosen index stays active, or the primary one when there was none. Bounds are reset
    // before the cursor moves to the beginning, so that old limits do not apply there.
    SetActiveIndex(FIndexPos == IndexPosNone ? 0 : FIndexPos);
    ResetBounds();
    SetToBegin();
}

}  // namespace cairn
