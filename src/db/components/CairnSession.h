#pragma once
// TCairnSession: a session component. Its settings are copied into a
// TDataSession of the engine when it becomes active and may be changed only
// while it is inactive. It activates on first use (OpenDatabase), activating
// the engine and, for any session but the default one, the default session
// first.
//
// Databases on demand: OpenDatabase(Name) finds the session's database of
// that name (without regard to case) or makes a temporary one; a name with a
// '/' in it is a folder path, and the temporary database's Directory is that
// path without trailing '/'. With KeepConnections (the default) a temporary
// database stays connected after its last dataset lets it go, so the folder's
// lock file is not reopened on every Open; it is freed when the session
// deactivates.
//
// Ownership: the session owns its temporary databases; database components
// made by the caller register themselves and must not outlive the session.
// One thread uses a session and everything under it.

#include "db/engine/cairneng.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cairn {

class TCairnDatabase;
class TDataDirectory;

enum class TSessionType : std::uint8_t { stLocal,
                                         stRemote };
enum class TLockProtocol : std::uint8_t { lpPessimistic,
                                          lpOptimistic };

class TCairnSession {
public:
    explicit TCairnSession(const std::string& SessionName = {});
    ~TCairnSession();
    TCairnSession(const TCairnSession&) = delete;
    TCairnSession& operator=(const TCairnSession&) = delete;

    const std::string& SessionName() const { return FSessionName; }
    void SetSessionName(const std::string& Value);
    bool Active() const { return FDataSession != nullptr; }
    void SetActive(bool Value);
    // The engine's session; raises when the session is inactive.
    TDataSession& DataSession() const;

    // --- settings (only while inactive) ----------------------------------------
    TSessionType SessionType() const { return FSessionType; }
    void SetSessionType(TSessionType Value);
    bool KeepConnections() const { return FKeepConnections; }
    void SetKeepConnections(bool Value);
    std::uint8_t LockRetryCount() const { return FLockRetryCount; }
    void SetLockRetryCount(std::uint8_t Value);
    std::uint16_t LockWaitTime() const { return FLockWaitTime; }
    void SetLockWaitTime(std::uint16_t Value);
    TLockProtocol LockProtocol() const { return FLockProtocol; }
    void SetLockProtocol(TLockProtocol Value);
    // Empty: the operating system's temporary-files folder.
    const std::string& PrivateDir() const { return FPrivateDir; }
    void SetPrivateDir(const std::string& Value);
    std::int32_t ProgressSteps() const { return FProgressSteps; }
    void SetProgressSteps(std::int32_t Value);
    bool StrictChangeDetection() const { return FStrictChangeDetection; }
    void SetStrictChangeDetection(bool Value);
    bool ForceBufferFlush() const { return FForceBufferFlush; }
    void SetForceBufferFlush(bool Value);

    std::function<void(TCairnSession&)> OnStartup;
    std::function<void(TCairnSession&)> OnShutdown;
    // Asked for a password when an enciphered table is opened and none the
    // session knows fits; returns false when the user gives none.
    std::function<bool(TCairnSession&, std::string& Password)> OnPassword;
    // Passwords tried on every enciphered table the session opens (the
    // session is made active for them).
    void AddPassword(const std::string& Password);
    void RemovePassword(const std::string& Password);
    void RemoveAllPasswords();

    // --- databases -------------------------------------------------------------
    TCairnDatabase& OpenDatabase(const std::string& DatabaseName);
    void CloseDatabase(TCairnDatabase& Database);
    TCairnDatabase* FindDatabase(const std::string& DatabaseName) const;
    // The connected database of an engine directory; nullptr when none is.
    TCairnDatabase* FindDatabaseOf(const TDataDirectory* Directory) const;
    std::size_t DatabaseCount() const { return FDatabases.size(); }

    // Called by database components as they are made and freed.
    void AddDatabase(TCairnDatabase& Database);
    void RemoveDatabase(TCairnDatabase& Database);
    // Frees an unused temporary database of that name; true when one was.
    bool FreeUnusedTemporary(const std::string& DatabaseName);

private:
    void Activate();
    void Deactivate() noexcept;
    void CheckInactive() const;
    bool IsDefault() const;

    std::string FSessionName;
    TSessionType FSessionType = TSessionType::stLocal;
    bool FKeepConnections = true;
    std::uint8_t FLockRetryCount = 15;
    std::uint16_t FLockWaitTime = 100;
    TLockProtocol FLockProtocol = TLockProtocol::lpPessimistic;
    std::string FPrivateDir;
    std::int32_t FProgressSteps = 20;
    bool FStrictChangeDetection = false;
    bool FForceBufferFlush = false;

    TDataSession* FDataSession = nullptr;
    std::vector<TCairnDatabase*> FDatabases;
    std::vector<std::unique_ptr<TCairnDatabase>> FTemporaries;
};

// The process-wide default session, named "Default".
TCairnSession& DefaultSession();

}  // namespace cairn
