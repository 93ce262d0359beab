#pragma once
// TCairnDatabase: a connection to one folder of tables in a session, owning
// the engine's TDataDirectory for it while connected. Datasets hold it
// through the session's OpenDatabase/CloseDatabase, which count references.
//
// A database made by the caller needs a name that is not a path and not in
// use by another database of the session; a temporary one (made by the
// session on demand) may be named by its folder path.
//
// The session must outlive the database. One thread uses it.

#include "db/engine/cairneng.h"

#include <cstdint>
#include <string>

namespace cairn {

class TCairnSession;

class TCairnDatabase {
public:
    // A database of the caller's in the session (by default the default one).
    explicit TCairnDatabase(TCairnSession* Session = nullptr);
    // A temporary database of the session for DatabaseName.
    TCairnDatabase(TCairnSession& Session, const std::string& DatabaseName, bool Temporary);
    ~TCairnDatabase();
    TCairnDatabase(const TCairnDatabase&) = delete;
    TCairnDatabase& operator=(const TCairnDatabase&) = delete;

    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& Value);
    // The folder; empty means the process's current folder.
    const std::string& Directory() const { return FDirectory; }
    void SetDirectory(const std::string& Value);
    bool KeepConnection() const { return FKeepConnection; }
    void SetKeepConnection(bool Value) { FKeepConnection = Value; }
    bool KeepTablesOpen() const { return FKeepTablesOpen; }
    void SetKeepTablesOpen(bool Value);
    bool Temporary() const { return FTemporary; }
    TCairnSession& Session() const { return FSession; }

    bool Connected() const { return FDataDirectory != nullptr; }
    void Open();
    void Close() noexcept;
    // Raises "Cannot perform this operation on a closed database".
    TDataDirectory& DataDirectory() const;

    std::uint32_t RefCount() const { return FRefCount; }
    void AddReference() { ++FRefCount; }
    void ReleaseReference() { FRefCount = FRefCount > 0 ? FRefCount - 1 : 0; }

private:
    void CheckClosed() const;

    TCairnSession& FSession;
    std::string FDatabaseName;
    std::string FDirectory;
    bool FKeepConnection = true;
    bool FKeepTablesOpen = false;
    bool FTemporary = false;
    TDataDirectory* FDataDirectory = nullptr;
    std::uint32_t FRefCount = 0;
};

// A database name that names a folder rather than a database component.
bool IsDirectoryPath(const std::string& Name);

}  // namespace cairn
