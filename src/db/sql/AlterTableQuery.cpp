// ALTER TABLE: preparing (the table's structure with the items applied) and
// executing.
#include "db/sql/DataQuery.h"

#include "db/engine/cairneng.h"
#include "platform/Platform.h"

#include <algorithm>

namespace cairn {

using harrowmark::platform::SameTextNoCase;

namespace {

// The position of the field named Name (ignoring case), or the end.
std::vector<TFieldDefinition>::iterator FindField(std::vector<TFieldDefinition>& Fields, const std::string& Name)
{
    return std::find_if(Fields.begin(), Fields.end(),
                        [&](const TFieldDefinition& F) { return SameTextNoCase(F.FieldName, Name); });
}

// Moves the field at From to the 1-based position At; beyond the end it
// goes last, 0 leaves it.
void MoveField(std::vector<TFieldDefinition>& Fields, std::size_t From, std::size_t At)
{
    if (At == 0) return;
    TFieldDefinition field = std::move(Fields[From]);
    Fields.erase(Fields.begin() + static_cast<std::ptrdiff_t>(From));
    // Computed after the erase, when the list is one shorter. With A B C D, moving A to 3 leaves B
    // C D, inserts at min(2, 3) = 2 and gives B C A D; position 9 gives min(8, 3) = 3, the end.
    const std::size_t to = std::min(At - 1, Fields.size());
    Fields.insert(Fields.begin() + static_cast<std::ptrdiff_t>(to), std::move(field));
}

// Looks at the first KeyFieldCount entries alone; the rest of the array is not part of the key.
bool UsesField(const TIndexDefinition& Index, std::uint16_t FieldNum)
{
    return std::find(Index.KeyFields.begin(), Index.KeyFields.begin() + Index.KeyFieldCount, FieldNum) !=
           Index.KeyFields.begin() + Index.KeyFieldCount;
}

// A dropped column takes its indexes with it: a secondary index on it goes,
// a primary key on it gives way to the automatic one on the record
// identifier, and the text index loses the column.
void DropIndexesOf(TTableStructure& Structure, std::uint16_t FieldNum)
{
    if (UsesField(Structure.Indexes[0], FieldNum)) Structure.Indexes[0] = MakeAutoPrimaryIndex();
    std::size_t kept = 0;
    // Slot 0 is the primary index, so the secondary ones run from 1 to IndexCount. They are
    // compacted in place: with three of them and the second one dropped, slot 3 moves to 2, slot 3
    // is cleared and IndexCount becomes 2.
    for (std::size_t slot = 1; slot <= Structure.IndexCount; ++slot)
        if (!UsesField(Structure.Indexes[slot], FieldNum)) Structure.Indexes[++kept] = Structure.Indexes[slot];
    for (std::size_t slot = kept + 1; slot <= Structure.IndexCount; ++slot) Structure.Indexes[slot] = {};
    Structure.IndexCount = kept;
    TIndexDefinition& text = Structure.Indexes[FullTextSlot];
    const auto end = std::remove(text.KeyFields.begin(), text.KeyFields.begin() + text.KeyFieldCount, FieldNum);
    const auto count = static_cast<std::uint8_t>(end - text.KeyFields.begin());
    // The fill needs the old KeyFieldCount, so the new one is stored after it. Dropping 7 from 4,
    // 7, 9 leaves 4, 9, 0 with a count of 2.
    std::fill(end, text.KeyFields.begin() + text.KeyFieldCount, std::uint16_t{0});
    text.KeyFieldCount = count;
}

}  // namespace

// Copies the table as it stands into FNewStructure, which the items then edit. The fields are
// appended, so the structure must be empty on entry; PrepareAlterTable resets it.
void TDataQuery::ReadTableStructure(TDataCursor& Table)
{
    TDataFile& data = Table.DataTable()->DataFile();
    TIndexFile& index = Table.DataTable()->IndexFile();
    TTableStructure& structure = FNewStructure;
    structure.LocaleID = data.LocaleID();
    structure.UserMajorVersion = data.UserMajorVersion();
    structure.UserMinorVersion = data.UserMinorVersion();
    structure.BlobBlockSize = data.BlobBlockSize();
    structure.IndexPageSize = data.IndexPageSize();
    structure.Description = data.Description();
    structure.Encrypted = data.Encrypted();
    // The rebuilt table is enciphered with the password that opened this one.
    if (structure.Encrypted) structure.Password = data.Password();
    // Hidden fields are left out, so the positions given with AT count the visible columns.
    for (const TFieldDefinition& field : data.FieldDefinitions())
        if (!field.Hidden) structure.Fields.push_back(field);
    structure.IndexCount = index.IndexCount();
    for (std::size_t slot = 0; slot <= structure.IndexCount; ++slot) structure.Indexes[slot] = index.GetIndexDefinition(slot);
    structure.Indexes[FullTextSlot] = index.GetIndexDefinition(FullTextSlot);
}

// Applies one item to FNewStructure, so each item sees what the ones before it did.
// HighestFieldNum is shared between the calls and is not lowered by a drop: with columns numbered
// 1 to 3, dropping 3 and adding another gives the new one 4, and no index can mistake it for the
// old column.
void TDataQuery::ApplyColumnItem(const TCreateField& Item, std::uint16_t& HighestFieldNum)
{
    std::vector<TFieldDefinition>& fields = FNewStructure.Fields;
    const auto found = FindField(fields, Item.FFieldName);
    const TExpToken& name = *Item.FExpressionTokens;
    if (Item.FAddField) {
        if (found != fields.end()) {
            if (Item.FOnlyIfNotExists) return;
            FVerifier.Error("Duplicate " + Item.FFieldName + " column not allowed", name.FLine, name.FColumn);
        }
        CheckFieldCount(fields.size() + 1);
        FDefinition.StructureAltered = true;
        TFieldDefinition field = MakeFieldDefinition(Item, ++HighestFieldNum);
        // Valid positions run from 1 to one past the last column; others append. With three
        // columns AT 2 gives offset 1, AT 4 gives offset 3, the end, and so do 0 and 9.
        const std::size_t at = Item.FAtPos >= 1 && Item.FAtPos <= fields.size() + 1 ? Item.FAtPos - 1u : fields.size();
        fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(at), std::move(field));
        return;
    }
    if (found == fields.end()) {
        if (Item.FOnlyIfExists) return;
        FVerifier.ErrorExpectedKind("column name", name);
    }
    FDefinition.StructureAltered = true;
    if (Item.FDropField) {
        // Saved before the erase, which invalidates found; the indexes refer to a column by this
        // number, not by its name or position.
        const std::uint16_t number = found->FieldNum;
        fields.erase(found);
        DropIndexesOf(FNewStructure, number);
        return;
    }
    RedefineField(*found, Item);
    // Comes after the redefinition because the move shifts the fields and found no longer points
    // at this one.
    MoveField(fields, static_cast<std::size_t>(found - fields.begin()), Item.FAtPos);
}

// Overwrites what the item sets and leaves the rest as the table had it. The field number stays,
// so indexes on the column survive a rename.
void TDataQuery::RedefineField(TFieldDefinition& Field, const TCreateField& Item) const
{
    const TFieldDefinition given = MakeFieldDefinition(Item, Field.FieldNum);
    // A data type of 0 means the item names none. Length and decimals have meaning with their
    // type, so the four change together.
    if (Item.FDataType != 0) {
        Field.DataType = given.DataType;
        Field.SubType = given.SubType;
        Field.Length = given.Length;
        Field.Decimals = given.Decimals;
    }
    if (!Item.FNewFieldName.empty()) Field.FieldName = Item.FNewFieldName.substr(0, FieldNameCapacity);
    if (Item.FDescriptionSet) Field.Description = given.Description;
    if (Item.FRequiredSet) Field.Required = given.Required;
    if (Item.FCharCaseSet) Field.CharCase = given.CharCase;
    if (Item.FDefaultValueSet) Field.Default = given.Default;
    if (Item.FMinimumValueSet) Field.Minimum = given.Minimum;
    if (Item.FMaximumValueSet) Field.Maximum = given.Maximum;
    if (Item.FCompressionSet) Field.Compression = given.Compression;
}

// AutomaticPrimary comes in as the index file has it and is then tracked item by item. ADD PRIMARY
// KEY is refused over a key of the user's own, but DROP followed by ADD passes, and a second ADD
// after that is refused again.
void TDataQuery::ApplyIndexItems(bool AutomaticPrimary)
{
    TTableStructure& structure = FNewStructure;
    bool dropped = false;
    for (const auto& item : FDefinition.Indexes) {
        FDefinition.StructureAltered = true;
        if (item->FDropIndex) {
            structure.Indexes[0] = MakeAutoPrimaryIndex();
            dropped = AutomaticPrimary = true;
        } else if (item->FPrimary) {
            if (item->FAddIndex && !AutomaticPrimary && !dropped)
                FVerifier.Error("Cannot REDEFINE an existing primary index using the ADD keyword", item->FLine,
                                item->FColumn);
            structure.Indexes[0] = MakeIndexDefinition(*item, structure.Fields);
            AutomaticPrimary = dropped = false;
        } else if (++structure.IndexCount < FullTextSlot) {
            structure.Indexes[structure.IndexCount] = MakeIndexDefinition(*item, structure.Fields);
        }
    }
}

// Builds the new structure in memory; the table itself is changed by ExecuteAlterTable.
void TDataQuery::PrepareAlterTable()
{
    FNewStructure = TTableStructure{};
    if (FOnlyIfExists && !FResultTarget->Exists()) {
        // Makes ExecuteAlterTable return at once.
        FDefinition.StructureAltered = false;
        return;
    }
    FResultTarget->WithOpenTable([this](TDataCursor& Table) {
        ReadTableStructure(Table);
        const TTableDefinitionClauses& given = FDefinition;
        const bool optionsGiven = given.LocaleIDSet || given.UserMajorVersionSet || given.UserMinorVersionSet ||
                                  given.BlobBlockSizeSet || given.IndexPageSizeSet || given.DescriptionSet ||
                                  given.EncryptedSet || given.TextIndex || given.StopWordsSet || given.SpaceCharsSet ||
                                  given.IncludeCharsSet;
        // Items raise this flag themselves when they take effect. A lone ADD IF NOT EXISTS of a
        // column already there leaves it as it was, and without an option the table is not
        // rebuilt.
        FDefinition.StructureAltered = FDefinition.StructureAltered || optionsGiven;
        std::uint16_t highest = 0;
        for (const TFieldDefinition& field : FNewStructure.Fields) highest = std::max(highest, field.FieldNum);
        for (const auto& item : FDefinition.Fields) ApplyColumnItem(*item, highest);
        // Follows the column items, so a key can name a column added or renamed in the same
        // statement.
        ApplyIndexItems(Table.DataTable()->IndexFile().AutoPrimaryIndex());
        ApplyTableOptions(FNewStructure);
        FNewStructure.LastAutoInc = FDefinition.LastAutoInc;
    });
}

void TDataQuery::ExecuteAlterTable()
{
    // Existence is asked again, as the table may have gone since the statement was prepared.
    if (!FDefinition.StructureAltered || (FOnlyIfExists && !FResultTarget->Exists())) return;
    TDataCursor& table = FResultTarget->Table();
    table.FProgressCallback = FProgressCallback;
    table.FDataLostCallback = FDataLostCallback;
    const TRestructureOutcome outcome = table.AlterTable(FNewStructure, FDefinition.NoBackups);
    // Stored before the test below, so the losses can be read whether the change went through or
    // was abandoned.
    FDataLosses = outcome.Losses;
    if (!outcome.Abandoned) return;
    TErrorNames names;
    names.DatabaseName = FParser.FErrorDBName;
    names.Message = "ALTER TABLE would lose data in '" + FResultTableName + "', nothing changed: " +
                    DescribeDataLosses(outcome.Losses);
    FEngine.RaiseError(CAIRN_SQLEXEC, names);
}

}  // namespace cairn
