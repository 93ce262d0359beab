#pragma once
// TDataSession: one session of the engine. It owns the folders opened in it
// (shared by everything in the session that names the same folder) and holds
// the session-wide lock and flush settings that the tables and cursors of its
// folders follow.
//
// Ownership: the engine owns the session (TDataEngine::StartDataSession);
// freeing the session frees its directories. Not thread-safe: two threads
// that work in parallel use two sessions.

#include "db/engine/core/DataSessionBase.h"
#include "db/engine/data/PasswordList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cairn {

class TDataDirectory;
class TDataEngine;

class TDataSession : public TDataSessionBase {
public:
    explicit TDataSession(TDataEngine& DataEngine);
    ~TDataSession() override;

    TDataEngine& DataEngine() const { return FDataEngine; }

    std::string FName;
    std::uint8_t FLockRetries = 15;
    std::uint16_t FLockWait = 100;   // milliseconds
    std::uint8_t FLockProtocol = 0;  // 0 pessimistic, 1 optimistic
    bool FStrictChangeDetection = false;
    bool FForceBufferFlush = false;
    std::int32_t FProgress = 20;
    std::int32_t FSessionLastAutoInc = 0;
    // Tried on every enciphered table the session opens; a table created
    // enciphered adds its password.
    TPasswordList FPasswords;
    // Asked between the records of a restructure: true stops it with
    // EInterrupted and leaves the table as it was (a tool sets it on SIGINT
    // and SIGTERM). Unset, nothing is asked.
    std::function<bool()> FInterruptRequested;
    // Export targets that are streams, not files: asked with the file name of
    // each EXPORT TABLE, it gives the writer that takes the export's text, or
    // none for a file of that name (a tool maps "-" to its standard output).
    // A writer that cannot deliver raises; the export stops with its error.
    using TExportWriter = std::function<void(const char* Data, std::size_t Length)>;
    std::function<TExportWriter(const std::string& FileName)> FExportStreams;

    // The private folder, or the current folder when none is set, with a
    // trailing '/'.
    std::string PrivateDirectory() const;
    // Trims blanks and adds the trailing '/'.
    void SetPrivateDirectory(const std::string& Value);

    // The open directory of that folder (and, with CompareNames, that name)
    // with its use count raised, or a new one. The name "Memory" (any case)
    // asks for the in-memory directory.
    TDataDirectory& OpenDataDirectory(const std::string& DataDirectoryName,
                                      const std::string& DataDirectoryPath,
                                      bool KeepSharedTablesOpen, bool NoRemoteCall = true,
                                      bool CompareNames = false);
    // Lowers the use count and frees the directory at 0. A directory that is
    // not open here, or whose count is 0, is ignored.
    void CloseDataDirectory(TDataDirectory& ExistingDataDirectory, bool NoRemoteCall = true);
    std::size_t DataDirectoryCount() const { return FDataDirectoryList.size(); }

private:
    TDataEngine& FDataEngine;
    std::string FPrivateDirectory;
    std::vector<std::unique_ptr<TDataDirectory>> FDataDirectoryList;
};

// The folder path as a directory stores it: blanks (characters below 33)
// trimmed from both ends, and a trailing '/' unless empty.
std::string NormalizeDirectoryPath(const std::string& Path);

}  // namespace cairn
