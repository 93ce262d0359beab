#pragma once
// TCairnEngine: the engine component. The process has one engine object
// (TDataEngine), held by the process-wide TCairnEngineInstance together with
// the list of session components and their numbers; every TCairnEngine
// forwards to it. The engine settings may be changed only while the engine
// is inactive ("Cannot perform this operation when the engine is active").
//
// The engine becomes active when the first session does and stays so until
// SetActive(false), which first deactivates every session.
//
// Thread safety: the session list is guarded by a lock; everything else is
// used from one thread.

#include "db/engine/cairneng.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace cairn {

class TCairnSession;
class TCairnDatabase;
class TCairnRecord;
class TCairnEngine;

// What a write-error event tells the engine to do: raise the error, end the
// write silently, or try it again.
enum class TDataAction : std::uint8_t { daFail,
                                        daAbort,
                                        daRetry };

// Events of the engine component about a record of a table being inserted,
// changed or deleted. The session and database are the components of the
// engine objects involved; either is nullptr when the write came through
// engine objects that no component wraps.
using TTriggerEvent = std::function<void(TCairnEngine& Sender, TCairnSession* TriggerSession,
                                         TCairnDatabase* TriggerDatabase, const std::string& TableName,
                                         TCairnRecord& CurrentRecord)>;
using TErrorEvent = std::function<void(TCairnEngine& Sender, TCairnSession* ErrorSession,
                                       TCairnDatabase* ErrorDatabase, const std::string& TableName,
                                       TCairnRecord& CurrentRecord, const std::exception& E, TDataAction& Action)>;

class TCairnEngineInstance {
public:
    static TCairnEngineInstance& Get();

    TDataEngine& DataEngine() { return FDataEngine; }
    bool Active() const { return FDataEngine.Initialized(); }
    void Activate();
    void Deactivate();

    void AddSession(TCairnSession& Session);
    void RemoveSession(TCairnSession& Session);
    // By name without regard to case; nullptr when none has it.
    TCairnSession* FindSession(const std::string& Name) const;
    // The session component of an engine session; nullptr when none is.
    TCairnSession* FindSessionOf(const TDataSession* Session) const;
    // A number for a session's engine-side name, never given twice.
    std::uint32_t NextSessionNumber() { return ++FSessionNumber; }

private:
    TCairnEngineInstance() = default;

    TDataEngine FDataEngine;
    mutable std::mutex FSessionSection;
    std::vector<TCairnSession*> FSessions;
    std::uint32_t FSessionNumber = 0;
};

class TCairnEngine {
public:
    static constexpr const char* EngineVersion = "4.30 Build 7";

    // Installs the engine object's trigger and error hooks, which lead to
    // the events below; the destructor removes them.
    TCairnEngine();
    ~TCairnEngine();
    TCairnEngine(const TCairnEngine&) = delete;
    TCairnEngine& operator=(const TCairnEngine&) = delete;

    // Run on the writing thread while the table is locked. An exception
    // from a trigger event that is no engine error becomes the engine error
    // 11314 with the table's name and the exception's message, and the write
    // does not happen (before) or is reported failed (after).
    TTriggerEvent BeforeInsertTrigger, AfterInsertTrigger;
    TTriggerEvent BeforeUpdateTrigger, AfterUpdateTrigger;
    TTriggerEvent BeforeDeleteTrigger, AfterDeleteTrigger;
    // Action starts as daFail. A retry is tried a bounded number of times.
    TErrorEvent OnInsertError, OnUpdateError, OnDeleteError;

    bool Active() const { return Instance().Active(); }
    void SetActive(bool Value) { Value ? Instance().Activate() : Instance().Deactivate(); }
    // By name without regard to case; an empty name is the default session.
    // Raises "Session name '%s' is not valid" when none has it.
    TCairnSession& FindSession(const std::string& SessionName) const;
    TDataEngine& DataEngine() const { return Instance().DataEngine(); }

    // --- settings, written into the engine object; only while inactive ------
    const std::string& LockFileName() const { return DataEngine().FLockFileName; }
    void SetLockFileName(const std::string& Value);
    void SetDataExtension(const std::string& Value);
    void SetIndexExtension(const std::string& Value);
    void SetBlobExtension(const std::string& Value);
    void SetMaxDataBufferSize(std::uint32_t Value);
    void SetMaxIndexBufferSize(std::uint32_t Value);
    void SetMaxBlobBufferSize(std::uint32_t Value);
    // Milliseconds between attempts at a lock-file lock, and the attempts.
    void SetTableLockWait(std::uint32_t WaitTime, std::uint16_t Retries);
    bool LargeFileSupport() const { return DataEngine().LargeFileSupport(); }
    void SetLargeFileSupport(bool Value);
    void SetSignature(const std::string& Value);

private:
    static TCairnEngineInstance& Instance() { return TCairnEngineInstance::Get(); }
    void CheckInactive() const;
    void RunTrigger(TTriggerType Type, TDataSession* Session, std::uint8_t* Record, TDataCursor* Cursor,
                    TDataDirectory* Directory);
    TErrorResponse RunError(TErrorType Type, TDataSession* Session, const std::exception& Error,
                            std::uint8_t* Record, TDataCursor* Cursor, TDataDirectory* Directory);
};

// The process-wide engine component.
TCairnEngine& CairnEngine();

}  // namespace cairn
