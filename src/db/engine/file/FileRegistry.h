#pragma once
// TFileRegistry: the process's open base files, so that one path opened by
// several tables, cursors or sessions shares one operating-system open (or,
// for memory files, one image).
//
// Files on disk and files in memory are two separate lists, each with its own
// lock. Names are trimmed of blanks; memory-file names compare without regard
// to case, disk paths compare exactly (Linux file names are case-sensitive,
// so two spellings are two files).
//
// Results: 0 or a positive logical handle on success, a negated engine error
// code on failure (-11010 missing, -11013 in use or refused, or the mapped
// operating-system error).
//
// Lifetime: the registry is a service of the engine (one per TDataEngine,
// DataEngine.Service<TFileRegistry>()), freed by the engine's Reset. Base
// files are owned here. A disk file is freed when its last handle closes; a
// memory file stays with its content until deleted, unless temporary (deleted
// with its last handle). Every TEngineFile must be closed before the registry
// goes; the environment's file system and clock must outlive the registry.
// Thread safety: every member may be called from any thread.

#include "db/engine/core/EngineService.h"
#include "db/engine/file/EngineEnvironment.h"
#include "platform/files/Files.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace cairn {

class TBaseFile;
class TDataEngine;

class TFileRegistry final : public TEngineService {
public:
    // Files on disk go through the machine's file system.
    explicit TFileRegistry(TDataEngine& DataEngine);
    TFileRegistry(TDataEngine& DataEngine, const TEngineEnvironment& Environment);
    ~TFileRegistry() override;
    TFileRegistry(const TFileRegistry&) = delete;
    TFileRegistry& operator=(const TFileRegistry&) = delete;

    // Opens a registered file again (refused with -11013 when it is in use and
    // either use is exclusive), or opens and registers a disk file. On success
    // `ReadOnly`, `MarkedReadOnly` and `BaseFile` describe the base file.
    std::int32_t OpenFile(const std::string& FileName, bool InMemory, bool Hidden, bool Temporary,
                          bool Exclusive, bool& ReadOnly, bool& MarkedReadOnly,
                          TBaseFile*& BaseFile);

    // Creates (or empties) a file that is not in use and opens it; with
    // Exclusive a name that exists is refused (-11013) instead.
    std::int32_t CreateFile(const std::string& FileName, bool InMemory, bool Hidden,
                            bool Temporary, TBaseFile*& BaseFile, bool Exclusive = false);

    // Closes one logical handle; the last close unregisters as described above.
    std::int32_t CloseFile(TBaseFile& BaseFile, bool InMemory, std::int32_t Handle);

    std::int32_t DeleteFile(const std::string& FileName, bool InMemory);
    std::int32_t RenameFile(const std::string& FileName, bool InMemory,
                            const std::string& NewFileName);

    // Registered, or (on disk) present as a regular file.
    bool FileExists(const std::string& FileName, bool InMemory, bool Hidden);
    // Whether a create-new of the name would fail because something has the
    // name already: a file of any kind, or a link, even one pointing nowhere.
    bool NameTaken(const std::string& FileName, bool InMemory);

    // Frees every memory file that is not in use (the engine's reset).
    void Reset();

    TDataEngine& DataEngine() const { return FDataEngine; }
    // The engine's file system and clock (the engine reaches both here).
    const TEngineEnvironment& Environment() const { return FEnvironment; }
    harrowmark::platform::TFileSystem& FileSystem() const { return FEnvironment.FileSystem(); }
    harrowmark::platform::TClock& Clock() const { return FEnvironment.Clock(); }
    // Routes disk files through the environment's file system and the
    // engine's waits through its clock (tests: fault-injecting or hand-driven
    // ones). Only while no disk file is registered.
    void SetEnvironment(const TEngineEnvironment& Environment);
    // The file system alone, the clock kept.
    void SetFileSystem(harrowmark::platform::TFileSystem& FileSystem);

private:
    using TFileList = std::map<std::string, std::unique_ptr<TBaseFile>>;

    struct TList {
        std::mutex Section;
        TFileList Files;
    };

    TList& ListFor(bool InMemory) { return InMemory ? FMemoryFiles : FPhysicalFiles; }
    static std::string KeyOf(const std::string& FileName, bool InMemory);
    std::unique_ptr<TBaseFile> NewBaseFile(const std::string& FileName, bool InMemory);

    TDataEngine& FDataEngine;
    TEngineEnvironment FEnvironment;
    TList FPhysicalFiles;
    TList FMemoryFiles;
};

}  // namespace cairn
