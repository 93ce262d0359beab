// Checking and repairing the index header and definitions. The same walk
// serves CheckHeader (any finding raises 8961), verification (findings are
// reported) and repair (findings are fixed where they can be and reported
// with ", error fixed").

#include <algorithm>

#include "db/engine/core/DataEngine.h"
#include "db/engine/data/DataFile.h"
#include "db/engine/index/IndexFile.h"
#include "db/engine/index/IndexKeyFields.h"
#include "db/engine/index/IndexNames.h"

namespace cairn {

// Works on the header and definitions TIndexFile holds in memory, so a repair changes nothing on
// the disk by itself; Run marks the definitions changed instead. The checker keeps references to
// the file and the log, which must both live until Run returns. Each use makes a new checker, as
// FFound counts up from zero.
class TIndexHeaderChecker {
public:
    TIndexHeaderChecker(TIndexFile& File, bool Repair, const TIndexFile::TLog& Log)
        : F(File), FRepair(Repair), FLog(Log)
    {
    }

    // Gives the number of findings, fixed ones included. CheckPrimary goes before CheckKeys,
    // because it may replace slot 0, and the replacement is then checked like any other
    // definition. Names are put right before the key checks.
    int Run()
    {
        CheckPages();
        CheckPrimary();
        // IndexCount is a byte as read from the file. The second bound keeps a count such as 200
        // from running past slot 30 into the full-text slot and beyond the 32 definitions.
        for (std::size_t Slot = 1; Slot <= F.FHeader.IndexCount && Slot <= MaxSecondaryIndexes; ++Slot) CheckName(Slot);
        for (std::size_t Slot = 0; Slot <= F.FHeader.IndexCount && Slot <= MaxSecondaryIndexes; ++Slot) CheckKeys(Slot);
        CheckFullText();
        // Verification and CheckHeader leave the version and the changed mark alone, as does a
        // repair that found nothing.
        if (FRepair && FFound > 0) {
            F.FHeader.VersionNum = IndexFormatVersion;
            F.MarkDefinitionsChanged();
        }
        return FFound;
    }

private:
    // Reports a finding; Fixed says whether a repair fixes it.
    void Report(const std::string& Message, bool Fixed, const char* FixedSuffix = ", error fixed")
    {
        ++FFound;
        if (FLog) FLog(FRepair && Fixed ? Message + FixedSuffix : Message);
    }

    std::string Name(std::size_t Slot) const { return F.IndexDisplayName(Slot); }

    // 0 stands for no page, so it passes. Pages are numbered from 1: with NextEndingPage 5 the
    // file has four pages, and 4 is the highest number accepted.
    bool PageInRange(std::uint32_t Number) const { return Number == 0 || Number <= F.PageCount(); }

    // These findings are passed as not fixed: the definitions hold nothing from which a lost page
    // number could be worked out.
    void CheckPages()
    {
        if (!ValidPageCount(F.FHeader.NextEndingPage)) Report("Invalid index page count", false);
        if (!PageInRange(F.FHeader.NextFreePage)) Report("Invalid free index page pointer", false);
        for (std::size_t Slot = 0; Slot < IndexSlotCount; ++Slot) {
            // With an IndexCount of 2, slots 0, 1, 2 and 31 are looked at; the pointers of slots 3
            // to 30 belong to no index.
            if (Slot > F.FHeader.IndexCount && Slot != FullTextSlot) continue;
            if (!PageInRange(F.FHeader.RootPages[Slot])) Report("Invalid root page pointer for index " + Name(Slot), false);
            if (!PageInRange(F.FHeader.DataRootPages[Slot]))
                Report("Invalid data root page pointer for index " + Name(Slot), false);
        }
    }

    // The primary index has no name, is unique and has at least one key field. A repair keeps key
    // fields that are there and resets only name and uniqueness.
    void CheckPrimary()
    {
        TIndexDefinition& D = F.FDefinitions[0];
        if (D.IndexName.empty() && D.KeyUnique && D.KeyFields[0] != 0) return;
        Report("Invalid primary index definition", true);
        if (!FRepair) return;
        D.IndexName.clear();
        D.KeyUnique = true;
        // A first field number of 0 ends the key field list at once, so there is nothing to keep
        // and the whole definition is replaced.
        if (D.KeyFields[0] == 0) D = MakeAutoPrimaryIndex();
    }

    // Compares a name with those of the lower slots only. Of two equal names the lower slot keeps
    // its own, and the pair is reported once.
    void CheckName(std::size_t Slot)
    {
        TIndexDefinition& D = F.FDefinitions[Slot];
        bool Duplicate = false;
        for (std::size_t Other = 1; Other < Slot; ++Other)
            Duplicate = Duplicate || SameIndexName(F.FDefinitions[Other].IndexName, D.IndexName);
        if (!ValidFirstCharacter(D.IndexName) || Duplicate) {
            Report((Duplicate ? "Duplicate index name for index " : "Invalid index name for index ") + D.IndexName, true);
            // An underscore is a valid first character. A name of 60 characters loses its last one
            // here, so that it still fits its field in the slot.
            if (FRepair) D.IndexName = ("_" + D.IndexName).substr(0, MaxIndexNameLength);
        }
    }

    // The key fields come first, because the right key size and field count are worked out from
    // them. A wrong stored size or count is simply replaced; an index without usable fields, with
    // an impossible size or with an unknown packing is given up.
    void CheckKeys(std::size_t Slot)
    {
        TIndexDefinition& D = F.FDefinitions[Slot];
        TResolvedKeyFields Resolved = ResolveKeyFields(D, F.FFields);
        // Each round takes out one bad field and resolves again, so a repair reports them one by
        // one. Verification must leave after the first: with the definition unchanged, the same
        // problem would come back for ever.
        while (Resolved.Problem == TKeyFieldProblem::UnknownField || Resolved.Problem == TKeyFieldProblem::BlobField) {
            Report("Invalid field number " + std::to_string(Resolved.ProblemField) + " in index " + Name(Slot), true);
            if (!FRepair) break;
            RemoveKeyField(D, Resolved.ProblemField);
            Resolved = ResolveKeyFields(D, F.FFields);
        }
        const std::size_t Count = Resolved.Fields.size();
        const std::uint32_t Size = ComputeKeySize(Resolved.Fields, D.KeyUnique);
        // The size tested is the computed one, not the stored KeySize, which is compared further
        // down.
        if (Count == 0 || Size < 1 || Size > MaximumKeySize(F.FPageSize)) {
            Report("Invalid key size of " + std::to_string(Size) + " for index " + Name(Slot), true, RemovedSuffix(Slot));
            Remove(D, Slot);
            return;
        }
        // Pages of an unknown packing cannot be read back: only a rebuild helps.
        if (D.KeyCompressionType > kcFull) {
            Report("Invalid key compression type of " + std::to_string(D.KeyCompressionType) + " for index " +
                       Name(Slot),
                   true, RemovedSuffix(Slot));
            Remove(D, Slot);
            return;
        }
        if (D.KeySize != Size) {
            Report("Invalid key size of " + std::to_string(D.KeySize) + " for index " + Name(Slot), true);
            if (FRepair) D.KeySize = static_cast<std::uint16_t>(Size);
        }
        if (D.KeyFieldCount != Count) {
            Report("Invalid key field count of " + std::to_string(D.KeyFieldCount) + " for index " + Name(Slot), true);
            if (FRepair) D.KeyFieldCount = static_cast<std::uint8_t>(Count);
        }
    }

    // A table always has a primary index: the one that goes is replaced by
    // the automatic one, on the record identifier.
    static const char* RemovedSuffix(std::size_t Slot)
    {
        return Slot == 0 ? ", error fixed and the automatic primary index put in its place"
                         : ", error fixed and index removed";
    }

    // A secondary index is only flagged. Its slot stays where it is, so the slot numbers Run is
    // still walking do not shift.
    void Remove(TIndexDefinition& D, std::size_t Slot) const
    {
        if (!FRepair) return;
        if (Slot == 0) D = MakeAutoPrimaryIndex();
        else D.RemoveIndex = true;
    }

    // Moves both arrays together so that each field keeps its own descending flag. Taking 9 out of
    // fields {3, 9, 5} with flags {0, 1, 1} leaves {3, 5} with {0, 1}. A number not in the list
    // changes nothing.
    static void RemoveKeyField(TIndexDefinition& D, std::uint16_t Number)
    {
        auto It = std::find(D.KeyFields.begin(), D.KeyFields.end(), Number);
        if (It == D.KeyFields.end()) return;
        const std::size_t At = static_cast<std::size_t>(It - D.KeyFields.begin());
        std::copy(D.KeyFields.begin() + At + 1, D.KeyFields.end(), D.KeyFields.begin() + At);
        std::copy(D.KeyDescendingFields.begin() + At + 1, D.KeyDescendingFields.end(), D.KeyDescendingFields.begin() + At);
        D.KeyFields.back() = 0;
        D.KeyDescendingFields.back() = false;
        // A hole left in the list ends it there.
        const auto End = std::find(D.KeyFields.begin(), D.KeyFields.end(), std::uint16_t{0});
        std::fill(End, D.KeyFields.end(), std::uint16_t{0});
    }

    // Name, key size, packing and missing key statistics are fixed for this slot, so a repair
    // builds the definition anew and carries over only the fields. The second part then drops
    // fields that are not character or MEMO.
    void CheckFullText()
    {
        TIndexDefinition& D = F.FDefinitions[FullTextSlot];
        if (D.IndexName != FullTextIndexName || D.KeySize != FullTextKeySize || D.KeyCompressionType != kcFull ||
            !D.NoKeyStatistics || D.KeyFieldCount > MaxKeyFields) {
            Report("Invalid index definition for index " + D.IndexName, true);
            if (FRepair) {
                // KeyFieldCount is a byte and can say up to 255, while the array has 128 entries;
                // without the limit the copy would read past its end.
                std::vector<std::uint16_t> Fields(D.KeyFields.begin(), D.KeyFields.begin() + std::min<std::size_t>(D.KeyFieldCount, MaxKeyFields));
                D = MakeFullTextDefinition(Fields);
            }
        }
        for (std::size_t i = 0; i < D.KeyFieldCount && i < MaxKeyFields;) {
            const std::uint16_t Number = D.KeyFields[i];
            const auto Field = std::find_if(F.FFields.begin(), F.FFields.end(),
                                            [Number](const TFieldDefinition& Def) { return Def.FieldNum == Number; });
            const bool Text = Field != F.FFields.end() &&
                              (Field->DataType == TypeChar || (Field->DataType == TypeBlob && Field->SubType == SubTypeMemo));
            if (Text) {
                ++i;
                continue;
            }
            Report("Invalid field type " + (Field != F.FFields.end() ? Field->FieldName : std::to_string(Number)) +
                       " in index " + D.IndexName,
                   true, ", error fixed and field removed from index");
            if (!FRepair) {
                ++i;
                continue;
            }
            // i stays as it is, because the next field has moved into this place. The count has to
            // drop too, as it is what ends this loop.
            RemoveKeyField(D, Number);
            D.KeyFieldCount = static_cast<std::uint8_t>(D.KeyFieldCount - 1);
        }
    }

    TIndexFile& F;
    bool FRepair;
    const TIndexFile::TLog& FLog;
    int FFound = 0;
};

void TIndexFile::CheckHeader()
{
    // An empty log: findings are counted but not reported, and the error is raised after the whole
    // walk.
    const TLog NoLog;
    if (TIndexHeaderChecker(*this, false, NoLog).Run() > 0) RaiseNamed(CAIRN_HEADERCORRUPT, {});
}

bool TIndexFile::RepairHeader(bool VerifyOnly, const TLog& Log)
{
    // True only when nothing was found. A repair that fixed every finding still gives false.
    return TIndexHeaderChecker(*this, !VerifyOnly, Log).Run() == 0;
}

bool TIndexFile::RepairHeader(TBufferCursor* Cursor, bool VerifyOnly)
{
    // A null cursor, or one that is no TRepairLogCursor, loses the messages, but the check or
    // repair runs all the same.
    auto* LogCursor = dynamic_cast<TRepairLogCursor*>(Cursor);
    const TLog Log = [LogCursor](const std::string& Message) {
        if (LogCursor) LogCursor->LogMessage(Message);
    };
    return RepairHeader(VerifyOnly, Log);
}

}  // namespace cairn
