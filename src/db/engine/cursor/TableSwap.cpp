// Putting a rebuilt table in the old one's place.
#include "db/engine/core/DataEngine.h"
#include "db/engine/cursor/TableRebuild.h"
#include "db/engine/file/FileRegistry.h"

#include <array>
#include <utility>
#include <vector>

namespace cairn {

namespace {

// Renames that can be taken back, in reverse order, when a later one fails.
class TRenames {
public:
    TRenames(TFileRegistry& Registry, bool InMemory) : FRegistry(Registry), FInMemory(InMemory) {}
    ~TRenames()
    {
        for (auto it = FDone.rbegin(); it != FDone.rend(); ++it) FRegistry.RenameFile(it->second, FInMemory, it->first);
    }
    // The engine error code, or 0.
    std::uint16_t Rename(const std::string& From, const std::string& To)
    {
        if (const std::int32_t result = FRegistry.RenameFile(From, FInMemory, To); result < 0)
            return static_cast<std::uint16_t>(-result);
        FDone.emplace_back(From, To);
        return 0;
    }
    void Keep() { FDone.clear(); }

private:
    TFileRegistry& FRegistry;
    bool FInMemory;
    std::vector<std::pair<std::string, std::string>> FDone;
};

}  // namespace

void TTableRebuild::Install(const std::string& TempName)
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
    const auto fail = [&](std::uint16_t Code) {
        TErrorNames names;
        names.TableName = name;
        names.DatabaseName = FDirectory.DatabaseName();
        FDirectory.DataEngine().RaiseError(Code, names);
    };
    // The live table is still there while older backups are deleted.
    for (std::size_t kind = 0; kind < normal.size() && keepBackup; ++kind)
        if (exists(aside(kind)))
            if (const std::int32_t result = registry.DeleteFile(aside(kind), inMemory); result < 0)
                fail(static_cast<std::uint16_t>(-result));
    {
        TRenames renames(registry, inMemory);
        for (std::size_t kind = 0; kind < normal.size(); ++kind) {
            const std::string live = FDirectory.TableFileName(name, *normal[kind]);
            if (exists(live))
                if (const std::uint16_t code = renames.Rename(live, aside(kind))) fail(code);
        }
        for (std::size_t kind = 0; kind < normal.size(); ++kind) {
            const std::string temp = FDirectory.TableFileName(TempName, *normal[kind]);
            if (exists(temp))
                if (const std::uint16_t code = renames.Rename(temp, FDirectory.TableFileName(name, *normal[kind])))
                    fail(code);
        }
        renames.Keep();
    }
    if (!keepBackup) {
        // The new table is in place; what is left over only takes room.
        for (std::size_t kind = 0; kind < normal.size(); ++kind)
            if (exists(aside(kind))) registry.DeleteFile(aside(kind), inMemory);
    }
}

}  // namespace cairn
