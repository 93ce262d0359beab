/*
 * Checks a table's index definitions and completes them in place, raising an engine error at the
 * first fault. Slots are taken in ascending order: the name is settled first, then the key fields
 * are resolved and measured, and at last the field count and key size are stored. The key-field
 * rule sits apart in a function that returns its fault instead of raising it, so a caller can
 * choose which names go into the error. The full-text slot is rebuilt from its field list and does
 * not go through that rule.
 */
#include "db/engine/index/IndexValidation.h"

#include <algorithm>

#include "db/engine/index/IndexKeyFields.h"
#include "db/engine/index/IndexNames.h"

namespace cairn {

TKeyFieldFault CheckKeyFields(const TIndexDefinition& Definition, const std::vector<TFieldDefinition>& Fields,
                              std::uint32_t PageSize)
{
    if (Definition.KeyCompressionType > kcFull) return {CAIRN_INVALIDKEY, {}};
    const TResolvedKeyFields Resolved = ResolveKeyFields(Definition, Fields);
    // The first definition with the number wins; a number without a definition, as a hidden field
    // may be, is shown as digits so the error still names something.
    const auto NameOf = [&](std::uint16_t Number) {
        const auto Field = std::find_if(Fields.begin(), Fields.end(),
                                        [Number](const TFieldDefinition& F) { return F.FieldNum == Number; });
        return Field != Fields.end() ? Field->FieldName : std::to_string(Number);
    };
    switch (Resolved.Problem) {
    case TKeyFieldProblem::TooManyFields: return {CAIRN_INDEXLIMIT, {}};
    case TKeyFieldProblem::BlobField: return {CAIRN_SEARCHCOLREQD, NameOf(Resolved.ProblemField)};
    case TKeyFieldProblem::UnknownField: return {CAIRN_INVALIDIDXDESC, std::to_string(Resolved.ProblemField)};
    case TKeyFieldProblem::None: break;
    }
    // The size counts an indicator byte per field and the record suffix: one INTEGER field gives 1
    // + 4 = 5 bytes in a unique index and 9 in a non-unique one.
    const std::uint32_t Size = ComputeKeySize(Resolved.Fields, Definition.KeyUnique);
    if (Size < 1 || Size > MaximumKeySize(PageSize)) return {CAIRN_INVALIDKEY, {}};
    return {};
}

namespace {

[[noreturn]] void Raise(TDataEngine& Engine, const std::string& TableName, std::uint16_t Code,
                        const std::string& IndexName, const std::string& FieldName = {})
{
    TErrorNames Names;
    Names.TableName = TableName;
    Names.IndexName = IndexName;
    Names.FieldName = FieldName;
    Engine.RaiseError(Code, Names);
}

void CheckSecondaryName(TDataEngine& Engine, const std::string& TableName,
                        std::array<TIndexDefinition, IndexSlotCount>& Indexes, std::size_t Slot)
{
    TIndexDefinition& Index = Indexes[Slot];
    Index.IndexName = TrimIndexName(Index.IndexName);
    if (!ValidIndexName(Index.IndexName)) Raise(Engine, TableName, CAIRN_INVALIDINDEXNAME, Index.IndexName);
    // Lower slots were trimmed on earlier passes, so final names are compared; slot 3 is held
    // against 1 and 2. Slot 0 is left out because its name is cleared.
    for (std::size_t Other = 1; Other < Slot; ++Other)
        if (SameIndexName(Indexes[Other].IndexName, Index.IndexName))
            Raise(Engine, TableName, CAIRN_INDEXEXISTS, Index.IndexName);
}

}  // namespace

void ValidateIndexDefinitions(TDataEngine& Engine, const std::string& TableName,
                              const std::vector<TFieldDefinition>& Fields,
                              std::array<TIndexDefinition, IndexSlotCount>& Indexes, std::size_t IndexCount,
                              std::uint32_t PageSize)
{
    // IndexCount leaves out the primary index, hence <=: a count of 2 handles slots 0, 1 and 2. An
    // error at slot 2 leaves slots 0 and 1 already changed.
    for (std::size_t Slot = 0; Slot <= IndexCount && Slot < FullTextSlot; ++Slot) {
        TIndexDefinition& Index = Indexes[Slot];
        if (Slot == 0) {
            Index.IndexName.clear();
            Index.KeyUnique = true;
            // The replacement comes before the field check, so the automatic definition is checked
            // and measured like a given one.
            if (Index.KeyFields[0] == 0) Index = MakeAutoPrimaryIndex();
        } else {
            CheckSecondaryName(Engine, TableName, Indexes, Slot);
        }
        const std::string Name = Slot == 0 ? std::string("Primary") : Index.IndexName;
        const TKeyFieldFault Fault = CheckKeyFields(Index, Fields, PageSize);
        if (Fault.Code != 0) Raise(Engine, TableName, Fault.Code, Fault.Code == CAIRN_INDEXLIMIT ? std::string() : Name,
                                   Fault.FieldName);
        const TResolvedKeyFields Resolved = ResolveKeyFields(Index, Fields);
        Index.KeyFieldCount = static_cast<std::uint8_t>(Resolved.Fields.size());
        Index.KeySize = static_cast<std::uint16_t>(ComputeKeySize(Resolved.Fields, Index.KeyUnique));
    }
    const TIndexDefinition Text = Indexes[FullTextSlot];
    // The field numbers are copied out first, because the assignment below replaces the whole
    // slot; nothing else of the old definition is carried over.
    std::vector<std::uint16_t> TextFields(Text.KeyFields.begin(), Text.KeyFields.begin() + Text.KeyFieldCount);
    Indexes[FullTextSlot] = MakeFullTextDefinition(TextFields);
}

}  // namespace cairn
