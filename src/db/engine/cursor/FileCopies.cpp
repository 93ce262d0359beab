#include "db/engine/cursor/FileCopies.h"

#include "db/engine/core/DataEngine.h"
#include "db/engine/file/FileRegistry.h"

namespace cairn {

namespace {

// Tries of temporary names that others took between the pick and the create.
constexpr int MaxNameAttempts = 100;

TFileRegistry& Registry(TDataDirectory& Directory)
{
    return Directory.DataEngine().Service<TFileRegistry>();
}

}  // namespace

TFileCopies::TFileCopies(TDataDirectory& Directory) : FDirectory(Directory) {}

TFileCopies::~TFileCopies()
{
    for (const TCopy& copy : FCopies) Registry(FDirectory).DeleteFile(copy.Temporary, FDirectory.InMemory());
}

void TFileCopies::Raise(std::int32_t Result, const std::string& FileName) const
{
    if (Result >= 0) return;
    TErrorNames names;
    names.TableName = FileName;
    names.DatabaseName = FDirectory.DatabaseName();
    FDirectory.DataEngine().RaiseError(static_cast<std::uint16_t>(-Result), names);
}

void TFileCopies::Copy(TEngineFile& Source, const std::string& Backup)
{
    TFileRegistry& registry = Registry(FDirectory);
    const bool inMemory = FDirectory.InMemory();
    const std::string extension = Backup.substr(Backup.rfind('.'));
    for (int attempt = 1;; ++attempt) {
        const std::string name = FDirectory.TableFileName(FDirectory.GetTempDataTableName(), extension);
        TEngineFile target(FDirectory.DataEngine());
        target.SetFileName(name);
        target.SetInMemory(inMemory);
        target.SetCreateExclusive(true);
        try {
            target.CreateFile();
        } catch (const ECairnEngineError&) {
            // Another process took the name after it was picked: pick again.
            if (attempt < MaxNameAttempts && registry.NameTaken(name, inMemory)) continue;
            throw;
        }
        FCopies.push_back({name, Backup, &Source});
        const std::int64_t position = Source.GetPos();
        Source.Seek(0, 0);
        target.CopyFrom(Source, Source.GetSize());
        Source.Seek(0, position);
        target.Flush();
        target.CloseFile();
        return;
    }
}

void TFileCopies::Replace(const std::string& From, const std::string& To)
{
    TFileRegistry& registry = Registry(FDirectory);
    const bool inMemory = FDirectory.InMemory();
    // A file in memory stays registered under its name: it must go first. On
    // disk the rename replaces the file in one step.
    if (inMemory && registry.FileExists(To, true, false)) Raise(registry.DeleteFile(To, true), To);
    Raise(registry.RenameFile(From, inMemory, To), To);
}

void TFileCopies::ClearBackups()
{
    TFileRegistry& registry = Registry(FDirectory);
    const bool inMemory = FDirectory.InMemory();
    for (const TCopy& copy : FCopies) {
        if (registry.FileExists(copy.Backup, inMemory, false))
            Raise(registry.DeleteFile(copy.Backup, inMemory), copy.Backup);
        // Anything else under the name (a folder, say) would stop Keep once
        // the table is changed: refuse now, while nothing is.
        if (registry.NameTaken(copy.Backup, inMemory)) Raise(-CAIRN_OSEACCES, copy.Backup);
    }
}

void TFileCopies::Restore()
{
    for (const TCopy& copy : FCopies) copy.Source->CopyFromFile(copy.Temporary);
}

void TFileCopies::Keep()
{
    while (!FCopies.empty()) {
        Replace(FCopies.back().Temporary, FCopies.back().Backup);
        FCopies.pop_back();
    }
}

}  // namespace cairn
