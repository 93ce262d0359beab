// CREATE TABLE: preparing and executing, and the field and index definitions
// that ALTER TABLE builds the same way.
#include "db/sql/DataQuery.h"

#include "db/engine/cairneng.h"
#include "platform/Platform.h"

namespace cairn {

using harrowmark::platform::SameTextNoCase;
using harrowmark::platform::TrimBlanks;

namespace {

// Text that is already short enough, or empty, comes back whole.
std::string Cut(const std::string& Text, std::size_t Capacity) { return Text.substr(0, Capacity); }

// The types whose written length is kept; MakeFieldDefinition stores 0 for the others.
bool HasLength(std::uint8_t DataType)
{
    return DataType == TypeChar || DataType == TypeBytes || DataType == TypeVarBytes;
}

}  // namespace

// Turns a parsed column into the form a table structure holds. Names and texts are cut to their
// capacity, and the caller chooses FieldNum, which must not be 0, as MakeIndexDefinition reads 0
// as not found.
TFieldDefinition TDataQuery::MakeFieldDefinition(const TCreateField& Field, std::uint16_t FieldNum) const
{
    TFieldDefinition definition;
    definition.FieldNum = FieldNum;
    definition.FieldName = Cut(Field.FFieldName, FieldNameCapacity);
    definition.Description = Cut(Field.FDescription, FieldTextCapacity);
    definition.DataType = Field.FDataType;
    definition.SubType = Field.FSubType;
    // Length and decimals are kept only for types that use them, whatever the parser left in
    // Field.
    definition.Length = HasLength(Field.FDataType) ? Field.FLength : 0;
    definition.Decimals = Field.FDataType == TypeDecimal ? Field.FDecimals : 0;
    definition.Required = Field.FRequired;
    definition.CharCase = Field.FCharCase;
    definition.Minimum = Cut(Field.FMinimumValue, FieldTextCapacity);
    definition.Maximum = Cut(Field.FMaximumValue, FieldTextCapacity);
    definition.Default = Cut(Field.FDefaultValue, FieldTextCapacity);
    definition.Compression = Field.FCompression;
    return definition;
}

// Index columns are matched by name (ignoring case) against Fields; RecordID
// and RecordHash name the hidden fields.
TIndexDefinition TDataQuery::MakeIndexDefinition(const TCreateIndex& Index,
                                                 const std::vector<TFieldDefinition>& Fields) const
{
    TIndexDefinition definition;
    definition.IndexName = Cut(Index.FIndexName, MaxIndexNameLength);
    definition.KeyUnique = Index.FUnique;
    definition.KeyCaseInsensitive = Index.FCaseInsensitive;
    definition.KeyCompressionType = Index.FCompressionLevel;
    definition.NoKeyStatistics = Index.FNoKeyStats;
    // Must come before the loop, which writes KeyFields[j] for each column, and before the count
    // is narrowed to 8 bits.
    if (Index.FFieldsList.size() > MaxKeyFields)
        FEngine.RaiseError(CAIRN_INDEXLIMIT, TableErrorNames(FResultTarget->TableName()));
    definition.KeyFieldCount = static_cast<std::uint8_t>(Index.FFieldsList.size());
    for (std::size_t j = 0; j < Index.FFieldsList.size(); ++j) {
        const TCreateIndexField& column = *Index.FFieldsList[j];
        // 0 means not found yet. The hidden names are tried first and so win over a column of the
        // same name, and the first match in Fields ends the search.
        std::uint16_t number = 0;
        if (SameTextNoCase(column.FFieldName, "RecordID")) number = RecordIDFieldNum;
        else if (SameTextNoCase(column.FFieldName, "RecordHash")) number = RecordHashFieldNum;
        for (const TFieldDefinition& field : Fields)
            if (number == 0 && SameTextNoCase(TrimBlanks(field.FieldName), column.FFieldName)) number = field.FieldNum;
        // A column from a key clause can carry its own token and so its own position in the error.
        if (number == 0 && column.FExpressionTokens)
            FVerifier.ErrorExpectedKind("column name", *column.FExpressionTokens);
        // A column's own UNIQUE or PRIMARY KEY names the column it stands in.
        if (number == 0)
            FVerifier.Error("Expected column name but instead found " + column.FExpressionLiteral, Index.FLine,
                            Index.FColumn);
        definition.KeyFields[j] = number;
        definition.KeyDescendingFields[j] = column.FDescending;
        // True for the whole key as soon as one column descends: for a, b DESC the columns give
        // false and true, and the key true.
        definition.KeyDescending = definition.KeyDescending || column.FDescending;
    }
    return definition;
}

// More columns than a table can have are refused before any is stored.
void TDataQuery::CheckFieldCount(std::size_t Count) const
{
    if (Count > MaxFieldCount) FEngine.RaiseError(CAIRN_FLDLIMIT, TableErrorNames(FResultTarget->TableName()));
}

// The options the statement gave; the others keep what Structure holds.
void TDataQuery::ApplyTableOptions(TTableStructure& Structure) const
{
    if (FDefinition.LocaleIDSet) Structure.LocaleID = FDefinition.LocaleID;
    if (FDefinition.UserMajorVersionSet) Structure.UserMajorVersion = FDefinition.UserMajorVersion;
    if (FDefinition.UserMinorVersionSet) Structure.UserMinorVersion = FDefinition.UserMinorVersion;
    if (FDefinition.BlobBlockSizeSet) Structure.BlobBlockSize = FDefinition.BlobBlockSize;
    if (FDefinition.IndexPageSizeSet) Structure.IndexPageSize = FDefinition.IndexPageSize;
    if (FDefinition.DescriptionSet) Structure.Description = FDefinition.Description;
    if (FDefinition.EncryptedSet) {
        Structure.Encrypted = FDefinition.Encrypted;
        // The password is replaced together with the flag, so the two always come from the same
        // statement.
        Structure.Password = FDefinition.EncryptionPassword;
    }
    // This option has no Set flag; -1 stands for not given.
    if (FDefinition.LastAutoInc != -1) Structure.LastAutoInc = FDefinition.LastAutoInc;
    // The column names of the text index are looked up in Structure.Fields, so the fields must be
    // in place before this call.
    if (FDefinition.TextIndex)
        Structure.Indexes[FullTextSlot] = MakeIndexDefinition(*FDefinition.TextIndex, Structure.Fields);
}

void TDataQuery::PrepareCreateTable()
{
    // Starts from an empty structure, so nothing of an earlier preparation remains. The order
    // below matters: fields first, then the indexes and options that look names up in them.
    TTableStructure& structure = FNewStructure = TTableStructure{};
    CheckFieldCount(FDefinition.Fields.size());
    // Numbers start at 1 and follow the order of the columns: the first sees size 0 and gets 1.
    for (const auto& field : FDefinition.Fields)
        structure.Fields.push_back(MakeFieldDefinition(*field, static_cast<std::uint16_t>(structure.Fields.size() + 1)));
    std::size_t slot = 0;
    for (const auto& index : FDefinition.Indexes) {
        // The primary key item always heads the list; without one the
        // automatic primary index on the record identifier is slot 0.
        if (!index->FPrimary && slot == 0) ++slot;
        // Keeps ordinary indexes out of the full text slot and beyond. Items past that point are
        // not stored, yet slot still counts them.
        if (slot < FullTextSlot) structure.Indexes[slot] = MakeIndexDefinition(*index, structure.Fields);
        ++slot;
    }
    // Slot 0 is not counted. A primary key and one more index end with slot 2 and give 1; two
    // indexes without a primary key take slots 1 and 2, end with 3 and give 2; a primary key alone
    // gives 0.
    structure.IndexCount = slot == 0 ? 0 : slot - 1;
    ApplyTableOptions(structure);
}

void TDataQuery::ExecuteCreateTable()
{
    // With IF NOT EXISTS an existing table ends the statement quietly, whatever its columns are.
    if (FOnlyIfNotExists && FResultTarget->Exists()) return;
    if (FResultTarget->NameTooLong()) FResultTarget->Raise(CAIRN_OSEACCES);
    // CreateTable gets a copy, so the prepared structure stays as it was whatever happens to the
    // argument.
    TTableStructure structure = FNewStructure;
    FResultTarget->Table().CreateTable(structure);
}

}  // namespace cairn
