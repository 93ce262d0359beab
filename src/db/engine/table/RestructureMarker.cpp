// TRestructureMarker: writing and reading the marker, and carrying a swap
// forward.
#include "db/engine/table/RestructureMarker.h"

#include "db/engine/core/DataEngine.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/file/EngineFile.h"
#include "db/engine/file/FileRegistry.h"
#include "db/engine/session/DataDirectory.h"
#include "db/engine/table/DirectoryTables.h"

#include <zlib.h>

#include <array>
#include <vector>

namespace cairn {

namespace {

constexpr std::uint32_t MarkerMagic = 0x50575343;
// A kind's number is its place in the arrays below and its bit in NewKinds and OldKinds: 0 data, 1
// index, 2 BLOB. A mask of 3 thus means data and index files without a BLOB file.
constexpr std::size_t KindCount = 3;

std::string MarkerPath(TDataDirectory& Directory, const std::string& TableName)
{
    return Directory.TableFileName(TableName, Directory.DataEngine().FRestructureExtension);
}

std::array<const std::string*, KindCount> Extensions(const TDataEngine& Engine, bool Backup)
{
    if (Backup)
        return {&Engine.FDataBackupExtension, &Engine.FIndexBackupExtension, &Engine.FBlobBackupExtension};
    return {&Engine.FDataExtension, &Engine.FIndexExtension, &Engine.FBlobExtension};
}

std::uint32_t Crc(const std::vector<std::uint8_t>& Bytes, std::size_t Count)
{
    return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), Bytes.data(), static_cast<uInt>(Count)));
}

// Layout: magic, four single bytes, the two names each behind a length byte, then the CRC. A
// TempName of two characters with an empty AsideName gives 8 + 3 + 1 + 4 = 16 bytes.
std::vector<std::uint8_t> EncodePlan(const TRestructurePlan& Plan)
{
    std::vector<std::uint8_t> bytes(8);
    PutU32(bytes.data(), MarkerMagic);
    bytes[4] = Plan.Installing ? 1 : 0;
    bytes[5] = Plan.KeepBackup ? 1 : 0;
    bytes[6] = Plan.NewKinds;
    bytes[7] = Plan.OldKinds;
    for (const std::string* name : {&Plan.TempName, &Plan.AsideName}) {
        std::vector<std::uint8_t> field(name->size() + 1);
        PutShortString(field.data(), name->size(), *name);
        bytes.insert(bytes.end(), field.begin(), field.end());
    }
    bytes.resize(bytes.size() + 4);
    PutU32(bytes.data() + bytes.size() - 4, Crc(bytes, bytes.size() - 4));
    return bytes;
}

std::optional<TRestructurePlan> DecodePlan(const std::vector<std::uint8_t>& Bytes)
{
    // The shortest plan has 14 bytes: 8 fixed ones, two empty names of one length byte each, and
    // the CRC. The size is tested first because the reads after it depend on it.
    if (Bytes.size() < 14 || GetU32(Bytes.data()) != MarkerMagic || GetU32(Bytes.data() + Bytes.size() - 4) != Crc(Bytes, Bytes.size() - 4))
        return std::nullopt;
    TRestructurePlan plan;
    plan.Installing = Bytes[4] == 1;
    plan.KeepBackup = Bytes[5] == 1;
    plan.NewKinds = Bytes[6];
    plan.OldKinds = Bytes[7];
    std::size_t at = 8;
    for (std::string* name : {&plan.TempName, &plan.AsideName}) {
        // The length byte and the characters it announces must both lie before the CRC.
        if (at >= Bytes.size() - 4 || at + 1 + Bytes[at] > Bytes.size() - 4)
            return std::nullopt;
        *name = GetShortString(Bytes.data() + at, Bytes[at]);
        at += 1 + Bytes[at];
    }
    // The names must end exactly at the CRC. A plan without a temporary name gives recovery
    // nothing to delete or install, so it counts as no plan.
    if (at != Bytes.size() - 4 || plan.TempName.empty())
        return std::nullopt;
    return plan;
}

}  // namespace

TRestructureMarker::TRestructureMarker(TDataDirectory& Directory, const std::string& TableName)
    : FFile(std::make_unique<TEngineFile>(Directory.DataEngine()))
{
    FFile->SetFileName(MarkerPath(Directory, TableName));
    FFile->SetInMemory(Directory.InMemory());
    // Held exclusively from its creation on, so that FinishInterruptedRestructure elsewhere is
    // refused while this restructure runs.
    FFile->SetExclusive(true);
    FFile->CreateFile();
    try {
        Write();
    } catch (...) {
        // The destructor does not run when a constructor throws, so the file is closed and removed
        // here.
        FFile->CloseFile();
        FFile->DeleteFile();
        throw;
    }
}

TRestructureMarker::~TRestructureMarker()
{
    try {
        FFile->CloseFile();
        // An installation that has not finished keeps its marker, and the next open carries the
        // swap forward from it.
        if (!FPlan.Installing || FFinished)
            FFile->DeleteFile();
    } catch (...) {
        // A marker left behind is read at the next open, and its plan still holds.
    }
}

void TRestructureMarker::Write()
{
    const std::vector<std::uint8_t> bytes = EncodePlan(FPlan);
    TFileSectionLock section(*FFile);
    FFile->Seek(0, 0);
    FFile->Write(bytes.data(), bytes.size());
    FFile->Write(nullptr, 0);
    FFile->Flush();
}

// Once this is written, an interruption during filling makes the next open delete the table of
// that name.
void TRestructureMarker::SetTempName(const std::string& TempName)
{
    FPlan.TempName = TempName;
    Write();
}

// After this an interruption deletes the temporary table instead of installing it, so the old
// files must already be back under their live names, where UndoSwap puts them.
void TRestructureMarker::BackToFilling()
{
    FPlan.Installing = false;
    Write();
}

// The turning point: once this plan is written, recovery completes the swap instead of dropping
// the new table. It must therefore come after the temporary files are complete and before the
// first rename.
void TRestructureMarker::StartInstalling(bool KeepBackup, const std::string& AsideName, std::uint8_t NewKinds,
                                         std::uint8_t OldKinds)
{
    FPlan.Installing = true;
    FPlan.KeepBackup = KeepBackup;
    FPlan.AsideName = AsideName;
    FPlan.NewKinds = NewKinds;
    FPlan.OldKinds = OldKinds;
    Write();
}

namespace {

// The names of each kind of file of a swap.
struct TSwapNames {
    std::array<std::string, KindCount> Live, Temp, Aside;
};

// The temporary files carry the normal extensions; the files set aside get the backup extensions
// only when the backup is kept.
TSwapNames SwapNames(TDataDirectory& Directory, const std::string& TableName, const TRestructurePlan& Plan)
{
    const auto normal = Extensions(Directory.DataEngine(), false);
    const auto aside = Extensions(Directory.DataEngine(), Plan.KeepBackup);
    TSwapNames names;
    for (std::size_t kind = 0; kind < KindCount; ++kind) {
        names.Live[kind] = Directory.TableFileName(TableName, *normal[kind]);
        names.Temp[kind] = Directory.TableFileName(Plan.TempName, *normal[kind]);
        names.Aside[kind] = Directory.TableFileName(Plan.AsideName, *aside[kind]);
    }
    return names;
}

}  // namespace

// Works from the files present, so it can start from a swap stopped at any rename. If the data
// file was swapped but the index only set aside, the new data file returns to its temporary name,
// and then both old files return to their live names.
bool UndoSwap(TDataDirectory& Directory, const std::string& TableName, const TRestructurePlan& Plan) noexcept
{
    TFileRegistry& registry = Directory.DataEngine().Service<TFileRegistry>();
    const bool inMemory = Directory.InMemory();
    const TSwapNames names = SwapNames(Directory, TableName, Plan);
    const auto exists = [&](const std::string& Path) { return registry.FileExists(Path, inMemory, false); };
    // Each rename stands to the left of the && so that it is still tried after an earlier one
    // failed.
    bool undone = true;
    for (std::size_t kind = 0; kind < KindCount; ++kind) {
        // A new file already in place goes back under the temporary name.
        if ((Plan.NewKinds & (1u << kind)) != 0 && !exists(names.Temp[kind]) && exists(names.Live[kind]))
            undone = registry.RenameFile(names.Live[kind], inMemory, names.Temp[kind]) >= 0 && undone;
    }
    // Runs second because the first loop has to free the live names. A live file still present is
    // left alone.
    for (std::size_t kind = 0; kind < KindCount; ++kind) {
        if ((Plan.OldKinds & (1u << kind)) != 0 && !exists(names.Live[kind]) && exists(names.Aside[kind]))
            undone = registry.RenameFile(names.Aside[kind], inMemory, names.Live[kind]) >= 0 && undone;
    }
    return undone;
}

// Can be repeated after an interruption: a temporary file still present means its kind has not
// been installed, and one that is gone means the live file is already the new one and must not be
// set aside. With NewKinds 3 and OldKinds 7 the old BLOB file is moved aside and nothing takes its
// place.
void CarryOutSwap(TDataDirectory& Directory, const std::string& TableName, const TRestructurePlan& Plan)
{
    const TDataEngine& engine = Directory.DataEngine();
    TFileRegistry& registry = Directory.DataEngine().Service<TFileRegistry>();
    const bool inMemory = Directory.InMemory();
    const auto normal = Extensions(engine, false);
    const auto aside = Extensions(engine, Plan.KeepBackup);
    const auto exists = [&](const std::string& Path) { return registry.FileExists(Path, inMemory, false); };
    const auto rename = [&](const std::string& From, const std::string& To) {
        // The registry reports failure as a negated error code, so -11013 is raised as 11013.
        if (const std::int32_t result = registry.RenameFile(From, inMemory, To); result < 0) {
            TErrorNames names;
            names.TableName = TableName;
            names.DatabaseName = Directory.DatabaseName();
            Directory.DataEngine().RaiseError(static_cast<std::uint16_t>(-result), names);
        }
    };
    std::array<bool, KindCount> pending{};
    for (std::size_t kind = 0; kind < KindCount; ++kind) {
        const std::string live = Directory.TableFileName(TableName, *normal[kind]);
        const bool inNew = (Plan.NewKinds & (1u << kind)) != 0;
        pending[kind] = inNew && exists(Directory.TableFileName(Plan.TempName, *normal[kind]));
        // The live file is the old one while the new one has not come, or
        // when only the old table has that kind.
        if (exists(live) && (pending[kind] || (!inNew && (Plan.OldKinds & (1u << kind)) != 0)))
            rename(live, Directory.TableFileName(Plan.AsideName, *aside[kind]));
    }
    // Starts only when the old files have left the live names, so no rename here meets one of
    // them.
    for (std::size_t kind = 0; kind < KindCount; ++kind) {
        if (pending[kind])
            rename(Directory.TableFileName(Plan.TempName, *normal[kind]), Directory.TableFileName(TableName, *normal[kind]));
    }
    // The new table's files were filled under the temporary name, and their
    // journal with them: it is over, and the table's own journal serves now.
    const std::string journal = Directory.TableFileName(Plan.TempName, engine.FJournalExtension);
    if (exists(journal))
        registry.DeleteFile(journal, inMemory);
}

void FinishInterruptedRestructure(TDataDirectory& Directory, const std::string& TableName)
{
    TFileRegistry& registry = Directory.DataEngine().Service<TFileRegistry>();
    const std::string path = MarkerPath(Directory, TableName);
    if (!registry.FileExists(path, Directory.InMemory(), false))
        return;
    TEngineFile marker(Directory.DataEngine());
    marker.SetFileName(path);
    marker.SetInMemory(Directory.InMemory());
    // Refused (11013) while the restructuring process holds it.
    marker.SetExclusive(true);
    marker.OpenFile();
    // The largest plan has 8 + 2 * 256 + 4 = 524 bytes, as a name's length is one byte, so the cap
    // of 1024 cuts off no valid plan.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::int64_t>(marker.GetSize(), 1024)));
    if (!bytes.empty())
        marker.Read(bytes.data(), bytes.size());
    const std::optional<TRestructurePlan> plan = DecodePlan(bytes);
    // A marker cut short was never acted on: its restructure had not begun.
    if (plan && plan->Installing) {
        // The old table is deleted only after the swap is complete; until then its files are the
        // ones UndoSwap would need.
        CarryOutSwap(Directory, TableName, *plan);
        if (!plan->KeepBackup)
            DeleteDataTable(Directory, plan->AsideName);
    } else if (plan) {
        // No live file has been renamed at this stage, so only the partly filled table has to go.
        DeleteDataTable(Directory, plan->TempName);
    }
    // The marker goes last: an error raised above leaves it in place for the next open to try
    // again.
    marker.CloseFile();
    marker.DeleteFile();
}

}  // namespace cairn
