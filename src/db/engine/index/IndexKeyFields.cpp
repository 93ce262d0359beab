/*
 * Turns the field numbers of an index definition into typed key fields and derives key builders
 * and page formats from them. ResolveKeyFields does the lookup and reports a problem in its result
 * instead of raising it. KeyFormatFor weighs that result and may fall back to a plain format,
 * while KeyBuilderFor uses the resolved fields alone.
 */
#include "db/engine/index/IndexKeyFields.h"

#include <algorithm>

#include "db/engine/index/PageHeader.h"

namespace cairn {

TResolvedKeyFields ResolveKeyFields(const TIndexDefinition& Definition, const std::vector<TFieldDefinition>& Fields)
{
    TResolvedKeyFields Result;
    if (Definition.KeyFieldCount > MaxKeyFields) {
        Result.Problem = TKeyFieldProblem::TooManyFields;
        return Result;
    }
    // Without a 0 in the list, End is the end of the array and the stray check below has nothing
    // to look at.
    const auto End = std::find(Definition.KeyFields.begin(), Definition.KeyFields.end(), std::uint16_t{0});
    for (auto It = Definition.KeyFields.begin(); It != End; ++It) {
        const std::uint16_t Number = *It;
        if (Number == RecordIDFieldNum) {
            Result.Fields.push_back(RecordIDKeyField());
            continue;
        }
        if (Number == RecordHashFieldNum) {
            Result.Fields.push_back(RecordHashKeyField());
            continue;
        }
        const auto Field = std::find_if(Fields.begin(), Fields.end(),
                                        [Number](const TFieldDefinition& F) { return F.FieldNum == Number; });
        // A definition with DataType 0 counts as no field at all.
        if (Field == Fields.end() || Field->DataType == 0) {
            Result.Problem = TKeyFieldProblem::UnknownField;
            Result.ProblemField = Number;
            return Result;
        }
        if (!IsIndexableType(Field->DataType)) {
            Result.Problem = TKeyFieldProblem::BlobField;
            Result.ProblemField = Number;
            return Result;
        }
        Result.Fields.push_back({Number, Field->DataType, Field->DataSize, Field->Offset, false, Field->SubType});
    }
    // The numbers 3, 0, 5 resolve field 3 and then report 5 as unknown; Fields keeps what was
    // found before.
    const auto Stray = std::find_if(End, Definition.KeyFields.end(), [](std::uint16_t n) { return n != 0; });
    if (Stray != Definition.KeyFields.end()) {
        Result.Problem = TKeyFieldProblem::UnknownField;
        Result.ProblemField = *Stray;
    }
    return Result;
}

std::uint32_t MaximumKeySize(std::uint32_t PageSize)
{
    // The widest entry is an interior one with its subtree count: the key,
    // the child page number and the count. Three of those must fit, or
    // splits leave pages of one entry and the tree grows a level per key.
    constexpr std::uint32_t EntryOverhead = 8;
    const std::uint32_t BufferSize = PageSize > PageHeaderSize ? PageSize - PageHeaderSize : 0;
    // A buffer of 3000 bytes gives 1000 - 8 = 992, unless MaxKeySize is smaller. With 24 bytes a
    // third is just 8, and the test gives 0; below that the unsigned subtraction would wrap round.
    return std::min<std::uint32_t>(MaxKeySize, BufferSize / 3 > EntryOverhead ? BufferSize / 3 - EntryOverhead : 0);
}

TKeyBuilder KeyBuilderFor(const TIndexDefinition& Definition, const std::vector<TFieldDefinition>& Fields,
                          const TLocaleCharMap* Locale)
{
    TResolvedKeyFields Resolved = ResolveKeyFields(Definition, Fields);
    return TKeyBuilder(Definition, std::move(Resolved.Fields), Locale);
}

TKeyFormat KeyFormatFor(const TIndexDefinition& Definition, const std::vector<TFieldDefinition>& Fields,
                        const TLocaleCharMap* Locale)
{
    if (Definition.IndexName == FullTextIndexName && Definition.KeySize == FullTextKeySize)
        return TKeyFormat::FullText(Locale);
    const TResolvedKeyFields Resolved = ResolveKeyFields(Definition, Fields);
    const std::uint32_t Size = ComputeKeySize(Resolved.Fields, Definition.KeyUnique);
    // Pages are laid out by the stored key size, so fields that add up to another size cannot
    // describe them.
    if (Resolved.Problem != TKeyFieldProblem::None || Resolved.Fields.empty() || Size != Definition.KeySize)
        return TKeyFormat::Plain(Definition.KeySize, Definition.KeyUnique, Definition.KeyCompressionType,
                                 Definition.NoKeyStatistics);
    return KeyBuilderFor(Definition, Fields, Locale).Format();
}

}  // namespace cairn
