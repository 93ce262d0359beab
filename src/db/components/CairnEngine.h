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

#include "db/engine/core/DataEngine.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace cairn {

class TCairnSession;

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
};

// The process-wide engine component.
TCairnEngine& CairnEngine();

}  // namespace cairn
