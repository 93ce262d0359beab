// Random scripts run statement by statement, as cairn-sql and the query
// component run them, in a scratch folder holding the sample tables. Every
// statement must end in success or in the engine's error, never in a crash,
// a hang, a leak, a sanitizer report or another exception; whatever the
// statements did, the sample tables that are still there must check clean.
//
// The run stays inside its scratch folder: it is the working folder (for
// export files named without a folder), and statements that name a table or
// an export file in another folder are parsed but not run.

#include "db/engine/data/LiteralText.h"
#include "db/engine/data/ReadOnlyTable.h"
#include "db/engine/core/DataEngine.h"
#include "db/engine/session/DataSession.h"
#include "db/sql/StatementKinds.h"
#include "db/sql/cairnsq.h"
#include "support/FuzzScratch.h"
#include "support/SampleTables.h"
#include "TableCheck.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using harrowmark::fuzz::ScratchFolder;

// The sample tables' files, made once and laid down again for every input.
std::map<std::string, std::string>& SampleFiles()
{
    static std::map<std::string, std::string> files;
    return files;
}

std::string ReadWhole(const std::string& Path)
{
    std::ifstream file(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void SaveSampleFiles()
{
    cairn::TDataEngine engine;
    engine.Initialize();
    auto& session = engine.StartDataSession<cairn::TDataSession>(engine);
    harrowmark::fuzz::MakeSampleTables(session.OpenDataDirectory(ScratchFolder(), ScratchFolder(), false));
    engine.CloseDataSession(session);
    for (const fs::directory_entry& entry : fs::directory_iterator(ScratchFolder()))
        SampleFiles()[entry.path().filename()] = ReadWhole(entry.path());
}

void RestoreSampleFiles()
{
    harrowmark::fuzz::ClearScratch();
    for (const auto& [name, bytes] : SampleFiles())
        std::ofstream(ScratchFolder() + name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool InScratch(std::string_view Name) { return Name.find_first_of("/\\") == std::string_view::npos; }

// Whether the statement, parsed without a database, keeps to the scratch folder.
bool KeepsToScratch(cairn::TDataEngine& Engine, const std::string& Text, const cairn::TSQLScanState& State)
{
    cairn::TQueryStatement parsed(Engine, "fuzz");
    parsed.PrepareStatement(Text, State.LastLine, State.LastColumn);
    const cairn::TDataQuery& query = parsed.DataQuery();
    // A SELECT names its table only in the query, and so does the source of an INSERT ... SELECT.
    const bool sourceInScratch = !query.FChange || !query.FChange->Source || InScratch(query.FChange->Source->TableName);
    return InScratch(parsed.FTableName) && InScratch(query.FResultTableName) && sourceInScratch &&
           (parsed.FStatementType != cairn::scExportTable || InScratch(query.FExport->FileName));
}

void RunStatement(cairn::TDataEngine& Engine, cairn::TDataDirectory& Directory, const std::string& Text,
                  const cairn::TSQLScanState& State)
{
    try {
        if (!KeepsToScratch(Engine, Text, State)) return;
        cairn::TQueryStatement statement(Directory);
        statement.PrepareStatement(Text, State.LastLine, State.LastColumn);
        statement.ExecuteStatement();
    } catch (const cairn::ECairnEngineError&) {
    } catch (const cairn::EConvertError&) {
        // The conversion errors of numbers and literals, which are no engine errors.
    }
}

// Whether the table's files are byte for byte those laid down, which checked
// clean when they were made: most scripts leave most tables alone, and the
// check is the dearest step of a run.
bool AsLaidDown(cairn::TDataEngine& Engine, const std::string& Name)
{
    for (const std::string* extension : {&Engine.FDataExtension, &Engine.FIndexExtension, &Engine.FBlobExtension}) {
        const std::string file = Name + *extension;
        const auto saved = SampleFiles().find(file);
        std::error_code missing;
        const std::uintmax_t size = fs::file_size(ScratchFolder() + file, missing);
        if (missing || saved == SampleFiles().end()) {
            if (!missing || saved != SampleFiles().end()) return false;
            continue;
        }
        if (size != saved->second.size() || ReadWhole(ScratchFolder() + file) != saved->second) return false;
    }
    return true;
}

// Unchanged tables are skipped unless Every: the laid-down files are checked
// once, at the start.
void CheckSampleTables(cairn::TDataEngine& Engine, bool Every)
{
    for (const std::string_view name : harrowmark::fuzz::SampleTableNames) {
        const std::string path = ScratchFolder() + std::string(name);
        if (!fs::exists(path + Engine.FDataExtension) || (!Every && AsLaidDown(Engine, std::string(name))))
            continue;
        cairn::TReadOnlyTable table(Engine, path);
        try {
            table.Open(nullptr);
        } catch (const cairn::ECairnEngineError&) {
            continue;  // enciphered by the script, say
        }
        const cairn::check::TFindings findings = cairn::check::CheckTable(Engine, table.DataFile(), path);
        table.DataFile().CloseFile();
        if (!findings.empty()) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv)
{
    harrowmark::fuzz::EnterScratch(Argc, Argv);
    SaveSampleFiles();
    cairn::TDataEngine engine;
    engine.Initialize();
    CheckSampleTables(engine, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    RestoreSampleFiles();
    const std::string_view script(reinterpret_cast<const char*>(Data), Size);
    cairn::TDataEngine engine;
    engine.Initialize();
    auto& session = engine.StartDataSession<cairn::TDataSession>(engine);
    session.FLockRetries = 1;
    session.FLockWait = 1;
    cairn::TDataDirectory& directory = session.OpenDataDirectory(ScratchFolder(), ScratchFolder(), false);
    cairn::TSQLScanState state;
    std::vector<std::string> parameters;
    while (state.Offset < script.size()) {
        const std::string text = cairn::ExtractNextStatement(script, state, false, parameters);
        if (cairn::IsEmptyStatement(text)) continue;
        RunStatement(engine, directory, text, state);
    }
    engine.CloseDataSession(session);
    CheckSampleTables(engine, false);
    return 0;
}
