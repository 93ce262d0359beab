// Putting a rebuilt table in the old one's place.
#include "db/engine/core/DataEngine.h"
#include "db/engine/cursor/TableRebuild.h"
#include "db/engine/file/FileRegistry.h"
#include "db/engine/table/DirectoryTables.h"
#include "db/engine/table/RestructureMarker.h"

#include <array>

namespace cairn {

void TTableRebuild::Install(const std::string& TempName, TRestructureMarker& Marker)
{
    const TDataEngine& engine = FDirectory.DataEngine();
    TFileRegistry& registry = FDirectory.DataEngine().Service<TFileRegistry>();
    const bool inMemory = FDirectory.InMemory();
    const std::string& name = FOld.TableName();
    const std::array<const std::string*, 3> normal = {&engine.FDataExtension, &engine.FIndexExtension,
                                                      &engine.FBlobExtension};
    const std::array<const std::string*, 3> backup = {&engine.FDataBackupExtension, &engine.FIndexBackupExtension,
                                                      &engine.FBlobBackupExtension};
    // Without backups the old files go aside under an unused name until the
    // new table is in place.
    const bool keepBackup = !FNoBackup && !inMemory;
    const std::string asideName = keepBackup ? name : FDirectory.GetTempDataTableName();
    const auto exists = [&](const std::string& Path) { return registry.FileExists(Path, inMemory, false); };
    const auto aside = [&](std::size_t Kind) {
        return FDirectory.TableFileName(asideName, *(keepBackup ? backup : normal)[Kind]);
    };
    // The live table is still there while older backups are deleted.
    for (std::size_t kind = 0; kind < normal.size() && keepBackup; ++kind)
        if (exists(aside(kind)))
            if (const std::int32_t result = registry.DeleteFile(aside(kind), inMemory); result < 0) {
                TErrorNames names;
                names.TableName = name;
                names.DatabaseName = FDirectory.DatabaseName();
                FDirectory.DataEngine().RaiseError(static_cast<std::uint16_t>(-result), names);
            }
    std::uint8_t newKinds = 0;
    std::uint8_t oldKinds = 0;
    for (std::size_t kind = 0; kind < normal.size(); ++kind) {
        if (exists(FDirectory.TableFileName(TempName, *normal[kind])))
            newKinds |= static_cast<std::uint8_t>(1u << kind);
        if (exists(FDirectory.TableFileName(name, *normal[kind])))
            oldKinds |= static_cast<std::uint8_t>(1u << kind);
    }
    // From here a kill leaves the swap to the next open, which carries it
    // forward from wherever it stopped.
    Marker.StartInstalling(keepBackup, asideName, newKinds, oldKinds);
    try {
        CarryOutSwap(FDirectory, name, Marker.Plan());
    } catch (...) {
        // A rename refused here (not a kill) keeps the old table.
        if (UndoSwap(FDirectory, name, Marker.Plan()))
            Marker.BackToFilling();
        throw;
    }
    if (!keepBackup) {
        // The new table is in place; what is left over only takes room.
        DeleteDataTable(FDirectory, asideName);
    }
    Marker.FinishInstalling();
}

}  // namespace cairn
