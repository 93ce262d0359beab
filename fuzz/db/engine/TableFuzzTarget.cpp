// A table made of fuzzed files: opened and checked as cairn-check does, then
// opened through a session and read row by row, every field and BLOB value,
// both ways, and exported. Whatever the files hold, every outcome must be the
// engine's error or a finding, never a crash, a hang, a leak, a sanitizer
// report or another exception.
//
// Input: the data file's length and the index file's length (4 bytes each,
// least significant first; each cut to what is left), the data file, the
// index file, and the rest as the BLOB file.

#include "db/engine/cursor/DataCursor.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/ReadOnlyTable.h"
#include "db/engine/core/DataEngine.h"
#include "db/engine/session/DataSession.h"
#include "support/FuzzScratch.h"
#include "TableCheck.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace {

using harrowmark::fuzz::ScratchFolder;

const std::string TableName = "t";

std::span<const std::uint8_t> TakeFile(std::span<const std::uint8_t>& Input, std::uint32_t Length)
{
    const std::span<const std::uint8_t> file = Input.first(std::min<std::size_t>(Length, Input.size()));
    Input = Input.subspan(file.size());
    return file;
}

std::uint32_t TakeLength(std::span<const std::uint8_t>& Input)
{
    std::uint32_t length = 0;
    for (int i = 0; i < 4 && !Input.empty(); ++i) {
        length |= static_cast<std::uint32_t>(Input.front()) << (8 * i);
        Input = Input.subspan(1);
    }
    return length;
}

void WriteFile(const std::string& Path, std::span<const std::uint8_t> Bytes)
{
    std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()),
                                                static_cast<std::streamsize>(Bytes.size()));
}

void WriteTable(const cairn::TDataEngine& Engine, std::span<const std::uint8_t> Input)
{
    const std::uint32_t dataLength = TakeLength(Input);
    const std::uint32_t indexLength = TakeLength(Input);
    const std::string path = ScratchFolder() + TableName;
    WriteFile(path + Engine.FDataExtension, TakeFile(Input, dataLength));
    WriteFile(path + Engine.FIndexExtension, TakeFile(Input, indexLength));
    WriteFile(path + Engine.FBlobExtension, Input);
}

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
    harrowmark::fuzz::ClearScratch();
    cairn::TDataEngine engine;
    engine.Initialize();
    WriteTable(engine, {Data, Size});
    Check(engine);
    OpenAndScan(engine);
    return 0;
}
