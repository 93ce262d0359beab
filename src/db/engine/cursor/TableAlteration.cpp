// TTableAlteration: restructuring a table. What changed decides the work: a new
// layout of the records (or new settings of the files) rebuilds the whole
// table through a temporary one (TableRebuild.cpp); new index definitions
// rebuild only the index file (IndexRebuild.cpp); names, descriptions and
// header settings alone are rewritten in place.
#include "db/engine/core/DataEngine.h"
#include "db/engine/cursor/TableAlteration.h"

#include "db/engine/cursor/DataCursor.h"
#include "db/engine/cursor/IndexRebuild.h"
#include "db/engine/cursor/TableRebuild.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/RecordLayout.h"
#include "platform/Platform.h"

#include <algorithm>

namespace cairn {

using harrowmark::platform::SameTextNoCase;

namespace {

bool SameField(const TFieldDefinition& A, const TFieldDefinition& B)
{
    // A subtype change can change the storage (VARCHAR to WIDECHAR) even at
    // the same size, so any subtype change rebuilds too.
    return A.FieldNum == B.FieldNum && A.DataType == B.DataType && A.SubType == B.SubType &&
           A.DataSize == B.DataSize && A.Decimals == B.Decimals && A.Required == B.Required &&
           A.CharCase == B.CharCase && A.Compression == B.Compression && SameTextNoCase(A.Default, B.Default) &&
           SameTextNoCase(A.Minimum, B.Minimum) && SameTextNoCase(A.Maximum, B.Maximum);
}

}  // namespace

bool SameIndexTree(const TIndexDefinition& A, const TIndexDefinition& B)
{
    return A.KeySize == B.KeySize && A.KeyFieldCount == B.KeyFieldCount &&
           A.KeyCaseInsensitive == B.KeyCaseInsensitive && A.KeyUnique == B.KeyUnique &&
           A.KeyCompressionType == B.KeyCompressionType && A.KeyFields == B.KeyFields &&
           A.KeyDescendingFields == B.KeyDescendingFields && A.NoKeyStatistics == B.NoKeyStatistics;
}

// The records must be written anew when their layout or the files' settings
// change; else the index file when any index definition changes (a new
// name too: it lives in the index file); else only the headers.
TAlterKind TTableAlteration::KindOfChange(const TTableStructure& Structure)
{
    TDataFile& data = FCursor.FDataTable->DataFile();
    TIndexFile& index = FCursor.FDataTable->IndexFile();
    if (Structure.Encrypted != data.Encrypted() || (Structure.Encrypted && Structure.Password != data.Password()) ||
        Structure.IndexPageSize != data.IndexPageSize() || Structure.BlobBlockSize != data.BlobBlockSize() ||
        Structure.LocaleID != data.LocaleID())
        return TAlterKind::FullRebuild;
    const std::vector<TFieldDefinition>& fields = data.FieldDefinitions();
    if (fields.size() != Structure.Fields.size() ||
        !std::equal(fields.begin(), fields.end(), Structure.Fields.begin(), SameField))
        return TAlterKind::FullRebuild;
    if (Structure.IndexCount != index.IndexCount()) return TAlterKind::IndexRebuild;
    for (std::size_t slot = 0; slot < IndexSlotCount; ++slot) {
        if (slot > Structure.IndexCount && slot != FullTextSlot) continue;
        const TIndexDefinition& now = index.GetIndexDefinition(slot);
        if (!SameIndexTree(Structure.Indexes[slot], now) ||
            !SameTextNoCase(Structure.Indexes[slot].IndexName, now.IndexName))
            return TAlterKind::IndexRebuild;
    }
    return TAlterKind::HeaderOnly;
}

std::int32_t TTableAlteration::LargestAutoIncValue()
{
    std::int32_t largest = 0;
    FCursor.ForEachRecord([&](std::span<const std::uint8_t> Record) {
        for (const TFieldDefinition& field : FCursor.FFieldDefinitions) {
            std::uint8_t value[4];
            if (field.DataType == TypeInteger && field.SubType == SubTypeAutoInc &&
                !FCursor.FRecordFormat->GetField(field.FieldNum, Record, value))
                largest = std::max(largest, static_cast<std::int32_t>(value[0] | value[1] << 8 | value[2] << 16 |
                                                                      static_cast<std::uint32_t>(value[3]) << 24));
        }
        return true;
    });
    return largest;
}

void TTableAlteration::UpdateHeaderOnly(const TTableStructure& Structure)
{
    TDataFile& data = FCursor.FDataTable->DataFile();
    for (std::size_t i = 0; i < Structure.Fields.size(); ++i)
        data.UpdateFieldDefinitionByPos(static_cast<std::int32_t>(i + 1), Structure.Fields[i]);
    std::int32_t lastAutoInc = Structure.LastAutoInc;
    // A lowered counter would hand out values the table already holds.
    if (lastAutoInc < data.GetLastAutoIncID() && FCursor.FHasAutoIncFields)
        lastAutoInc = std::max(lastAutoInc, LargestAutoIncValue());
    data.UpdateHeader(Structure.LocaleID, Structure.UserMajorVersion, lastAutoInc, Structure.BlobBlockSize,
                      Structure.IndexPageSize, Structure.Description, data.Header().Digest, data.Encrypted(),
                      Structure.UserMinorVersion);
    data.UpdateHeaderStamp();
    data.WriteFieldDefinitions();
    data.WriteHeader(true);
    FCursor.FDataTable->FlushBuffers(false, true, true, FCursor.FDataTable->BlobFile() != nullptr, true);
}

TRestructureOutcome TTableAlteration::Run(TTableStructure Structure, bool NoBackup)
{
    FCursor.CheckNotOpen();
    FCursor.CheckWholeTableAccess();
    ValidateTableStructure(FCursor.FDataDirectory.DataEngine(), FCursor.ProperTableName(), Structure);
    FCursor.OpenCursor();
    TAlterKind kind = TAlterKind::HeaderOnly;
    try {
        if (Structure.LastAutoInc == -1) Structure.LastAutoInc = FCursor.FDataTable->DataFile().GetLastAutoIncID();
        kind = KindOfChange(Structure);
        if (kind == TAlterKind::HeaderOnly) UpdateHeaderOnly(Structure);
    } catch (...) {
        try {
            FCursor.CloseCursor();
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
    switch (kind) {
    case TAlterKind::HeaderOnly: FCursor.CloseCursor(); return {};
    case TAlterKind::IndexRebuild: return TIndexRebuild(FCursor, std::move(Structure), NoBackup).Run();
    case TAlterKind::FullRebuild: return TTableRebuild(FCursor, std::move(Structure), NoBackup).Run();
    }
    return {};
}

TRestructureOutcome TDataCursor::AlterTable(TTableStructure Structure, bool NoBackup)
{
    return TTableAlteration(*this).Run(std::move(Structure), NoBackup);
}

}  // namespace cairn
