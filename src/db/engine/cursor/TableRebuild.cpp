/*
 * Copies every record of an open table into a new temporary table with a changed structure. Run
 * drives it: it takes the marker, creates the temporary table, copies field by field, and installs
 * the result only if the report refused no loss. Two numberings of the fields are in play:
 * FStructure keeps the old table's numbers, by which values are matched, while the new table is
 * created with numbers 1 to n in the same order. The marker must exist before the temporary table
 * does, and both cursors must be closed before the files are swapped.
 */
#include "db/engine/cursor/TableRebuild.h"

#include "db/engine/core/DataEngine.h"
#include "db/engine/cursor/TableCreation.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/data/ValueConversion.h"
#include "db/engine/file/FileRegistry.h"
#include "db/engine/session/DataSession.h"

#include <algorithm>
#include <optional>
#include <cstring>

namespace cairn {

namespace {

// Tries of temporary names that others took between the pick and the create.
constexpr int MaxNameAttempts = 100;

}  // namespace

// Old and its directory are held by reference, so both must outlive this object.
TTableRebuild::TTableRebuild(TDataCursor& Old, TTableStructure Structure, bool NoBackup)
    : FOld(Old),
      FDirectory(Old.FDataDirectory),
      FStructure(std::move(Structure)),
      FNoBackup(NoBackup),
      FReport(Old, Old.FDataDirectory.DataSession())
{
}

// Field numbers become the positions 1 to n, and the key fields follow them.
TTableStructure TTableRebuild::Renumbered() const
{
    // Only the copy is changed: CopyRecord still needs the old numbers in FStructure to find where
    // each value goes.
    TTableStructure result = FStructure;
    const auto position = [&](std::uint16_t Number) -> std::uint16_t {
        // The search reads FStructure, not the half-renumbered result. With fields numbered 1, 3,
        // 4, a key on field 3 becomes 2 and one on field 4 becomes 3.
        for (std::size_t i = 0; i < FStructure.Fields.size(); ++i)
            if (FStructure.Fields[i].FieldNum == Number) return static_cast<std::uint16_t>(i + 1);
        return Number;  // RecordID, RecordHash or the end of the list
    };
    for (std::size_t i = 0; i < result.Fields.size(); ++i) result.Fields[i].FieldNum = static_cast<std::uint16_t>(i + 1);
    for (std::size_t slot = 0; slot < IndexSlotCount; ++slot) {
        // With IndexCount 2, slots 0, 1 and 2 and the full text slot are renumbered; the rest are
        // unused.
        if (slot > result.IndexCount && slot != FullTextSlot) continue;
        for (std::uint16_t& number : result.Indexes[slot].KeyFields)
            if (number != 0 && number != RecordIDFieldNum && number != RecordHashFieldNum) number = position(number);
    }
    return result;
}

std::string TTableRebuild::CreateTemporaryTable(TRestructureMarker& Marker)
{
    const TTableStructure renumbered = Renumbered();
    for (int attempt = 1;; ++attempt) {
        const std::string name = FDirectory.GetTempDataTableName();
        // The marker learns the name before any file is created under it, so a kill during the
        // creation still leaves a name to clean up.
        Marker.SetTempName(name);
        TDataCursor creator(FDirectory);
        creator.SetTableName(name);
        creator.SetExclusive(true);
        try {
            TTableCreation(creator).CreateFiles(renumbered, true);
            return name;
        } catch (const ECairnEngineError& error) {
            // Another process took the name after it was picked: pick again.
            TFileRegistry& registry = FDirectory.DataEngine().Service<TFileRegistry>();
            const TDataEngine& engine = FDirectory.DataEngine();
            bool taken = false;
            for (const std::string* extension : {&engine.FDataExtension, &engine.FIndexExtension, &engine.FBlobExtension})
                taken = taken || registry.NameTaken(FDirectory.TableFileName(name, *extension), FDirectory.InMemory());
            // A retry needs all three: an access error, at least one of the three file names in
            // use, and fewer than 100 tries so far. An access error with none of the names in use
            // is a real one and goes to the caller.
            if (error.ErrorCode() != CAIRN_OSEACCES || !taken || attempt >= MaxNameAttempts) throw;
        }
    }
}

void TTableRebuild::CopyRecord(TDataCursor& New, std::span<const std::uint8_t> Record, std::vector<std::uint8_t>& Image)
{
    // Each record is read with the old format and written with the new one, since offsets and
    // sizes may differ between them.
    const TRecordFormat& from = FOld.RecordFormat();
    const TRecordFormat& to = New.RecordFormat();
    New.InitRecord(Image);
    std::vector<std::uint8_t> value;
    for (const TFieldDefinition& field : FOld.FieldDefinitions()) {
        // Hidden fields are neither converted nor counted as lost; the RecordID is copied
        // separately below.
        if (field.Hidden) continue;
        const auto at = std::find_if(FStructure.Fields.begin(), FStructure.Fields.end(),
                                     [&](const TFieldDefinition& F) { return F.FieldNum == field.FieldNum; });
        if (at == FStructure.Fields.end()) {
            FReport.DataLost(TDataLossKind::DroppedValue, field.FieldName);
            continue;
        }
        // The position in FStructure.Fields doubles as the position in the new table's
        // definitions, so the two lists must keep the same order.
        const TFieldDefinition& target = New.FieldDefinitions()[static_cast<std::size_t>(at - FStructure.Fields.begin())];
        value.assign(field.DataSize, 0);
        // GetField returns true for a null, which stays null without any conversion.
        if (from.GetField(field.FieldNum, Record, value)) {
            to.PutNull(target.FieldNum, Image);
            continue;
        }
        if (field.DataType == TypeBlob) {
            if (!CopyBlob(New, field, target, Record, Image))
                FReport.DataLost(TDataLossKind::NotConvertible, field.FieldName);
            continue;
        }
        const TConvertedValue converted = ConvertFieldValue(field, value, target);
        if (converted.Result == TConversionResult::Lost) {
            to.PutNull(target.FieldNum, Image);
            FReport.DataLost(TDataLossKind::NotConvertible, field.FieldName);
            continue;
        }
        to.PutField(target.FieldNum, Image, converted.Value);
        // A cut text is stored in its shortened form and reported, whereas a lost value was
        // replaced by null above.
        if (converted.Result == TConversionResult::Cut) FReport.DataLost(TDataLossKind::CutText, field.FieldName);
    }
    // Every record keeps its identifier.
    std::memcpy(Image.data() + RecordIDOffset, Record.data() + RecordIDOffset, 4);
    try {
        New.AppendRecord(Image, false);
    } catch (const ECairnEngineError& error) {
        // The values opened for this record were never stored.
        New.CancelRecord();
        // These four errors drop just this record and let the copy go on, so that later losses are
        // counted too.
        switch (error.ErrorCode()) {
        case CAIRN_KEYVIOL: FReport.DataLost(TDataLossKind::DuplicateKey, error.IndexName()); break;
        case CAIRN_MINVALERR: FReport.DataLost(TDataLossKind::BelowMinimum, error.FieldName()); break;
        case CAIRN_MAXVALERR: FReport.DataLost(TDataLossKind::AboveMaximum, error.FieldName()); break;
        case CAIRN_REQDERR: FReport.DataLost(TDataLossKind::MissingValue, error.FieldName()); break;
        default: throw;  // a full disk or a damaged file: the old table stays
        }
    }
}

bool TTableRebuild::CopyBlob(TDataCursor& New, const TFieldDefinition& From, const TFieldDefinition& To,
                             std::span<const std::uint8_t> Record, std::span<std::uint8_t> Image)
{
    // Null goes in first, so a return of false leaves the field in a defined state.
    New.RecordFormat().PutNull(To.FieldNum, Image);
    if (To.DataType != TypeBlob) return false;
    const std::vector<std::uint8_t> value = FOld.ReadBlob(Record, From.FieldNum);
    New.PutBlob(New.OpenBlob(Image, To.FieldNum, TBlobOpenMode::ReadWrite), value);
    return true;
}

void TTableRebuild::CopyRecords(TDataCursor& New)
{
    // Progress is measured in slots, not records, so deleted slots count towards the total.
    const std::int32_t total = FOld.DataTable()->DataFile().IOBlocksUsed();
    std::vector<std::uint8_t> image(New.RecordSize());
    std::int32_t done = 0;
    FOld.ForEachRecord([&](std::span<const std::uint8_t> Record) {
        FReport.CheckInterrupt();
        CopyRecord(New, Record, image);
        // The slot number is stored low byte first: bytes 44, 1, 0, 0 give 44 + 256 = 300.
        const std::int32_t slot = static_cast<std::int32_t>(Record[RecordNumberOffset]) |
                                  static_cast<std::int32_t>(Record[RecordNumberOffset + 1]) << 8 |
                                  static_cast<std::int32_t>(Record[RecordNumberOffset + 2]) << 16 |
                                  static_cast<std::int32_t>(Record[RecordNumberOffset + 3]) << 24;
        // The maximum keeps progress from running backwards if a record comes from an earlier slot
        // than the one before.
        done = std::max(done, slot);
        FReport.Progress(done, total);
        return true;
    });
}

void TTableRebuild::FinishNewTable(TDataCursor& New)
{
    TDataFile& old = FOld.DataTable()->DataFile();
    TDataFile& data = New.DataTable()->DataFile();
    // The old counter is taken over because the highest identifiers may have belonged to records
    // since deleted, which the copy never sees.
    data.SetLastRecordID(old.GetLastRecordID());
    // The counter never drops below what the copied records reached: 120 against a requested 50
    // stays 120, against 500 becomes 500, and against -1 stays 120.
    data.SetLastAutoIncID(std::max(data.GetLastAutoIncID(), FStructure.LastAutoInc));
    data.UpdateHeaderStamp();
    // On the disk before the old files are touched.
    New.DataTable()->FlushBuffers(false, true, true, New.DataTable()->BlobFile() != nullptr, false);
    New.DataTable()->FlushOSBuffers();
}

TRestructureOutcome TTableRebuild::Run()
{
    std::string tempName;
    bool completed = false;
    // Declared outside the try block so that the handler can read its plan, and so that it lasts
    // until the temporary table has been deleted.
    std::optional<TRestructureMarker> marker;
    try {
        marker.emplace(FDirectory, FOld.TableName());
        tempName = CreateTemporaryTable(*marker);
        TDataCursor fresh(FDirectory);
        fresh.SetTableName(tempName);
        fresh.SetExclusive(true);
        // Set before the open; the appended records must keep the identifiers CopyRecord puts in
        // them.
        fresh.FSuppressRecordIDs = true;
        fresh.FSuppressTriggers = true;
        fresh.FFillingDisposableTable = true;
        fresh.OpenCursor();
        CopyRecords(fresh);
        // Asked only after the last record, as a refusal does not stop the copy.
        completed = !FReport.Refused();
        if (completed) FinishNewTable(fresh);
        fresh.CloseCursor();
        FOld.CloseCursor();
        if (completed) Install(tempName, *marker);
    } catch (...) {
        // The new cursor belongs to the try block above and is already destroyed here, before its
        // table is deleted.
        try {
            FOld.CloseCursor();
            // A swap under way keeps the new table for the next open to finish.
            if (!tempName.empty() && !(marker && marker->Plan().Installing)) DeleteDataTable(FDirectory, tempName);
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
    if (!completed) DeleteDataTable(FDirectory, tempName);
    else FReport.Progress(1, 1);
    // The first value is true when the rebuild was refused and the old table kept.
    return {!completed, FReport.Losses()};
}

}  // namespace cairn
