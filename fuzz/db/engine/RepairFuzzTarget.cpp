// A table made of fuzzed files, put through the repair as cairn-check
// --repair runs it, and checked before and after. Whatever the files hold:
//   - the repair ends, or refuses with the engine's error, never a crash, a
//     hang, a leak, a sanitizer report or another exception;
//   - a repair that refuses leaves the index file as it found it (unless
//     the file was too short to open, which any open replaces);
//   - a repair that ends leaves a table that opens and checks clean, but for
//     what it said it cannot fix;
//   - every record the check before it called sound (active, its hash right)
//     is still in its slot, byte for byte, whether the repair ended or not.
//
// Input: the table's files in the layout of support/TableInput.h, as
// table_fuzzer takes them.

#include "db/engine/cursor/DataCursor.h"
#include "db/engine/core/DataEngine.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/ReadOnlyTable.h"
#include "db/engine/session/DataSession.h"
#include "support/FuzzScratch.h"
#include "support/TableInput.h"
#include "TableCheck.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace {

using harrowmark::fuzz::ScratchFolder;

const std::string TableName = "t";
constexpr std::size_t IndexHeaderBytes = 512 + 32 * 768;

std::string Path() { return ScratchFolder() + TableName; }

std::vector<std::uint8_t> ReadWhole(const std::string& FileName)
{
    std::ifstream file(FileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The slot numbers of the sound records of the table as the check finds them.
std::set<std::int32_t> SoundRecords(cairn::TDataEngine& Engine)
{
    std::set<std::int32_t> sound;
    cairn::TReadOnlyTable table(Engine, Path());
    try {
        table.Open(nullptr);
        cairn::check::TFindings findings;
        std::set<std::int32_t> active;
        (void)cairn::check::CheckDataFile(Engine, table.DataFile(), findings,
                                          [&](std::int32_t Number, std::span<const std::uint8_t>) { active.insert(Number); });
        std::set<std::int32_t> damaged;
        bool hashesChecked = true;
        for (const std::string& finding : findings) {
            static const std::string hash = "Record hash not correct for record ";
            if (finding.starts_with(hash)) damaged.insert(std::stoi(finding.substr(hash.size())));
            hashesChecked = hashesChecked && !finding.starts_with("Record hashes cannot be checked");
        }
        for (const std::int32_t number : active)
            if (hashesChecked && !damaged.contains(number)) sound.insert(number);
    } catch (const cairn::ECairnEngineError&) {
    }
    table.DataFile().CloseFile();
    return sound;
}

// Runs the repair; false when it refused with the engine's error. Cannot
// gets whether it reported a finding it cannot fix.
bool Repair(cairn::TDataEngine& Engine, bool& Cannot)
{
    auto& session = Engine.StartDataSession<cairn::TDataSession>(Engine);
    session.FLockRetries = 1;
    session.FLockWait = 1;
    cairn::TDataDirectory& directory = session.OpenDataDirectory(ScratchFolder(), ScratchFolder(), false);
    bool ended = true;
    {
        cairn::TDataCursor cursor(directory);
        try {
            cursor.SetTableName(TableName);
            cursor.SetExclusive(true);
            cursor.FRepairing = true;
            cursor.FLogCallback = [&Cannot](const std::string& Message) {
                Cannot = Cannot || Message.ends_with("cannot be fixed");
            };
            cursor.OpenCursor();
            cursor.RepairTable();
            cursor.CloseCursor();
        } catch (const cairn::ECairnEngineError&) {
            ended = false;
        }
    }
    Engine.CloseDataSession(session);
    return ended;
}

// Whether the repaired table opens and checks clean.
bool ChecksClean(cairn::TDataEngine& Engine)
{
    cairn::TReadOnlyTable table(Engine, Path());
    bool clean = false;
    try {
        table.Open(nullptr);
        clean = cairn::check::CheckTable(Engine, table.DataFile(), Path()).empty();
    } catch (const cairn::ECairnEngineError&) {
    }
    table.DataFile().CloseFile();
    return clean;
}

// Every sound record is still where it was, byte for byte as the file held
// it, and counted.
bool SoundRecordsKept(const std::vector<std::uint8_t>& Before, const std::set<std::int32_t>& Sound)
{
    if (Sound.empty()) return true;
    const std::vector<std::uint8_t> after = ReadWhole(Path() + ".dat");
    if (after.size() < 512) return false;
    // The slots are where the header the check read put them.
    const std::int64_t headerSize = 512 + 768 * std::int64_t{cairn::GetU16(Before.data() + 47)};
    const std::int64_t length = cairn::GetU16(Before.data() + 45);
    const std::int32_t counted = cairn::GetI32(after.data() + 29) - 1;
    for (const std::int32_t number : Sound) {
        const std::int64_t at = headerSize + std::int64_t{number - 1} * length;
        if (number > counted || at + length > static_cast<std::int64_t>(after.size())) return false;
        if (!std::equal(Before.begin() + at, Before.begin() + at + length, after.begin() + at)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    cairn::TDataEngine engine;
    engine.Initialize();
    harrowmark::fuzz::WriteTableFiles(engine, TableName, {Data, Size});
    const std::vector<std::uint8_t> dataBefore = ReadWhole(Path() + engine.FDataExtension);
    const std::vector<std::uint8_t> indexBefore = ReadWhole(Path() + engine.FIndexExtension);
    const auto sound = SoundRecords(engine);
    bool cannot = false;
    const bool ended = Repair(engine, cannot);
    // An index file too short for its header and definitions is missing to
    // every opener, which puts a new one in its place.
    const bool indexReadable = indexBefore.size() >= IndexHeaderBytes;
    if (!ended && indexReadable && ReadWhole(Path() + engine.FIndexExtension) != indexBefore) __builtin_trap();
    if (ended && !cannot && !ChecksClean(engine)) __builtin_trap();
    if (!SoundRecordsKept(dataBefore, sound)) __builtin_trap();
    return 0;
}
