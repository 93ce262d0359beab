// A table made of fuzzed files: opened and checked as cairn-check does, then
// opened through a session and read row by row, every field and BLOB value,
// both ways, and exported. Whatever the files hold, every outcome must be the
// engine's error or a finding, never a crash, a hang, a leak, a sanitizer
// report or another exception.
//
// Input: the table's files in the layout of support/TableInput.h.

#include "db/engine/cursor/DataCursor.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/ReadOnlyTable.h"
#include "db/engine/core/DataEngine.h"
#include "db/engine/session/DataSession.h"
#include "support/FuzzScratch.h"
#include "support/TableInput.h"
#include "TableCheck.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

using harrowmark::fuzz::ScratchFolder;

const std::string TableName = "t";

void Check(cairn::TDataEngine& Engine)
{
    const std::string path = ScratchFolder() + TableName;
    cairn::TReadOnlyTable table(Engine, path);
    try {
        table.Open(nullptr);
        (void)cairn::check::CheckTable(Engine, table.DataFile(), path);
    } catch (const cairn::ECairnEngineError&) {
    }
    table.DataFile().CloseFile();
}

void ReadFields(cairn::TDataCursor& Cursor, std::span<const std::uint8_t> Row)
{
    std::vector<std::uint8_t> value;
    for (const cairn::TFieldDefinition& field : Cursor.FieldDefinitions()) {
        value.assign(std::max<std::size_t>(field.DataSize, 8), 0);
        Cursor.RecordFormat().GetField(field.FieldNum, Row, value);
        if (field.DataType == cairn::TypeBlob)
            (void)Cursor.ReadBlob(Row, field.FieldNum);
    }
}

void Scan(cairn::TDataCursor& Cursor)
{
    std::vector<std::uint8_t> row(Cursor.RecordSize());
    Cursor.SetToBegin();
    while (Cursor.GetNextRecord(row) == cairn::ReadOK)
        ReadFields(Cursor, row);
    while (Cursor.GetPriorRecord(row) == cairn::ReadOK) {
    }
    cairn::TExportSettings settings;
    settings.FileName = ScratchFolder() + "export.csv";
    settings.Headers = true;
    (void)Cursor.ExportTable(settings);
}

void OpenAndScan(cairn::TDataEngine& Engine)
{
    auto& session = Engine.StartDataSession<cairn::TDataSession>(Engine);
    session.FLockRetries = 1;
    session.FLockWait = 1;
    cairn::TDataDirectory& directory = session.OpenDataDirectory(ScratchFolder(), ScratchFolder(), false);
    {
        cairn::TDataCursor cursor(directory);
        try {
            cursor.SetTableName(TableName);
            cursor.SetReadOnly(true);
            cursor.OpenCursor();
            Scan(cursor);
        } catch (const cairn::ECairnEngineError&) {
        }
    }
    Engine.CloseDataSession(session);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    cairn::TDataEngine engine;
    engine.Initialize();
    harrowmark::fuzz::WriteTableFiles(engine, TableName, {Data, Size});
    Check(engine);
    OpenAndScan(engine);
    return 0;
}
