// Adding, removing and replacing index definitions.

#include <algorithm>
#include <cctype>

#include "db/engine/core/DataEngine.h"
#include "db/engine/index/IndexFile.h"
#include "db/engine/index/IndexKeyFields.h"
#include "db/engine/index/IndexNames.h"
#include "db/engine/index/IndexValidation.h"

namespace cairn {

// Closing step of the methods that change definitions. The header is marked too, because the index
// count and root pages that belong to the definitions are stored there.
void TIndexFile::MarkDefinitionsChanged()
{
    FDefinitionsChanged = true;
    FHeader.IsDirty = true;
    RebuildKeyFormats();
}

// Key fields must exist and not be BLOB fields, and give a key size that
// every page can hold three times; the pages must be packed in a known way.
void TIndexFile::ValidateKeyFields(const TIndexDefinition& Definition, const std::string& Name)
{
    const TKeyFieldFault Fault = CheckKeyFields(Definition, FFields, FPageSize);
    // A code of 0 means the fields are acceptable. A limit error is raised without the index name,
    // others with it.
    if (Fault.Code != 0) RaiseNamed(Fault.Code, Fault.Code == CAIRN_INDEXLIMIT ? std::string() : Name, Fault.FieldName);
}

namespace {

// Replaces the caller's field count and key size with values derived from the resolved fields. It
// must follow validation, which bounds the size before it is narrowed to 16 bits, and KeyUnique
// must be final because the size depends on it.
void CompleteDefinition(TIndexDefinition& Definition, const std::vector<TFieldDefinition>& Fields)
{
    const TResolvedKeyFields Resolved = ResolveKeyFields(Definition, Fields);
    Definition.KeyFieldCount = static_cast<std::uint8_t>(Resolved.Fields.size());
    Definition.KeySize = static_cast<std::uint16_t>(ComputeKeySize(Resolved.Fields, Definition.KeyUnique));
    Definition.IndexChanged = false;
    Definition.RemoveIndex = false;
}

}  // namespace

void TIndexFile::AddPrimaryIndex(TIndexDefinition Definition)
{
    const TIndexDefinition& Current = FDefinitions[0];
    // An empty slot 0 has a field count of 0 and an automatic one is keyed on RecordID; both may
    // be replaced. A primary index with fields of its own may not.
    if (Current.KeyFieldCount > 0 && !AutoPrimaryIndex()) RaiseNamed(CAIRN_PRIMARYKEYREDEFINE, {});
    if (Definition.KeyFieldCount > MaxKeyFields) RaiseNamed(CAIRN_INDEXLIMIT, {});
    Definition.IndexName.clear();
    Definition.KeyUnique = true;
    // Done before validation, so the automatic definition passes through the same checks and
    // completion.
    if (Definition.KeyFields[0] == 0) Definition = MakeAutoPrimaryIndex();
    ValidateKeyFields(Definition, "Primary");
    CompleteDefinition(Definition, FFields);
    FDefinitions[0] = Definition;
    // Root 0 stands for an empty tree: keys stored under the former definition do not fit the new
    // one.
    SetRootPageNumber(0, 0);
    SetDataRootPageNumber(0, 0);
    MarkDefinitionsChanged();
}

// Nothing in the file object changes until every check has passed, so an error leaves the count,
// definitions and roots as they were.
void TIndexFile::AddSecondaryIndex(TIndexDefinition Definition)
{
    if (FHeader.IndexCount >= MaxSecondaryIndexes || Definition.KeyFieldCount > MaxKeyFields)
        RaiseNamed(CAIRN_INDEXLIMIT, {});
    // Trimmed first, so a name of blanks counts as missing and the duplicate test sees the name
    // that will be stored.
    Definition.IndexName = TrimIndexName(Definition.IndexName);
    if (Definition.IndexName.empty()) RaiseNamed(CAIRN_INDEXNAMEREQUIRED, {});
    if (!ValidIndexName(Definition.IndexName)) RaiseNamed(CAIRN_INVALIDINDEXNAME, Definition.IndexName);
    if (IndexExists(Definition.IndexName)) RaiseNamed(CAIRN_INDEXEXISTS, Definition.IndexName);
    ValidateKeyFields(Definition, Definition.IndexName);
    CompleteDefinition(Definition, FFields);
    // The raised count is also the new slot: with 2 secondary indexes the third goes to slot 3.
    // The limit of 30 keeps this below the full-text slot.
    const std::size_t Slot = ++FHeader.IndexCount;
    FDefinitions[Slot] = Definition;
    SetRootPageNumber(Slot, 0);
    SetDataRootPageNumber(Slot, 0);
    MarkDefinitionsChanged();
}

void TIndexFile::SetFullTextIndex(const std::vector<std::uint16_t>& TextFields)
{
    for (std::uint16_t Number : TextFields) {
        const auto Field = std::find_if(FFields.begin(), FFields.end(),
                                        [Number](const TFieldDefinition& F) { return F.FieldNum == Number; });
        const bool Text = Field != FFields.end() &&
                          (Field->DataType == TypeChar || (Field->DataType == TypeBlob && Field->SubType == SubTypeMemo));
        // The length test sits inside the loop, so a list of 129 fields fails at its first number,
        // while an empty list passes and gives a definition without fields.
        if (!Text || TextFields.size() > MaxKeyFields)
            RaiseNamed(CAIRN_SEARCHCOLREQD, FullTextIndexName,
                       Field != FFields.end() ? Field->FieldName : std::to_string(Number));
    }
    FDefinitions[FullTextSlot] = MakeFullTextDefinition(TextFields);
    MarkDefinitionsChanged();
}

void TIndexFile::DeleteIndex(std::size_t Slot, bool Adjust)
{
    if (Slot >= IndexSlotCount) return;
    // Closing the gap moves definitions and both kinds of root together, as a tree belongs to its
    // slot number. Deleting slot 2 of 4 moves 3 and 4 down to 2 and 3 and leaves a count of 3;
    // callers must not reuse old slot numbers afterwards.
    if (Adjust && Slot >= 1 && Slot <= FHeader.IndexCount) {
        for (std::size_t i = Slot; i < MaxSecondaryIndexes; ++i) {
            FDefinitions[i] = FDefinitions[i + 1];
            FHeader.RootPages[i] = FHeader.RootPages[i + 1];
            FHeader.DataRootPages[i] = FHeader.DataRootPages[i + 1];
        }
        // The loop ends by copying slot 30 into 29, so slot 30 is emptied separately; slot 31 is
        // never moved.
        FDefinitions[MaxSecondaryIndexes] = {};
        FHeader.RootPages[MaxSecondaryIndexes] = 0;
        FHeader.DataRootPages[MaxSecondaryIndexes] = 0;
        --FHeader.IndexCount;
    } else {
        FHeader.RootPages[Slot] = 0;
        // A table always needs a primary key, so a declared one gives way to the automatic one
        // instead of an empty slot.
        if (Slot == 0 && !AutoPrimaryIndex()) FDefinitions[0] = MakeAutoPrimaryIndex();
    }
    MarkDefinitionsChanged();
}

void TIndexFile::RedefineAsAutomatic()
{
    FDefinitions = {};
    FDefinitions[0] = MakeAutoPrimaryIndex();
    FDefinitions[FullTextSlot] = MakeFullTextDefinition();
    FHeader.IndexCount = 0;
    FHeader.RootPages = {};
    FHeader.DataRootPages = {};
    MarkDefinitionsChanged();
}

void TIndexFile::SetIndexDefinition(std::size_t Slot, const TIndexDefinition& Definition)
{
    // Stored as given, without the checks and derived sizes of the add methods, so the caller must
    // pass a complete definition.
    FDefinitions.at(Slot) = Definition;
    MarkDefinitionsChanged();
}

void TIndexFile::UpdateIndexDefinition(std::size_t Slot, const TIndexDefinition& Definition)
{
    TIndexDefinition& Target = FDefinitions.at(Slot);
    Target = Definition;
    // This flag is the difference from SetIndexDefinition. It overrides the value in the passed
    // definition and is cleared when definitions are read from disk.
    Target.IndexChanged = true;
    MarkDefinitionsChanged();
}

bool TIndexFile::IndexExists(const std::string& Name) const
{
    // Covers the primary slot and the secondary ones in use; leftovers beyond IndexCount do not
    // count as existing.
    for (std::size_t Slot = 0; Slot <= FHeader.IndexCount && Slot < IndexSlotCount; ++Slot)
        if (SameIndexName(FDefinitions[Slot].IndexName, Name)) return true;
    return false;
}

}  // namespace cairn
