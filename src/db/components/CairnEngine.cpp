/*
 * Keeps the process's one data engine, the list of session components that use it, and the
 * settings it starts with. Sessions are listed by plain pointer, not owned, and each access to the
 * list takes FSessionSection. Settings can be changed only while the engine is inactive; Activate
 * then starts it, and Deactivate closes the sessions before resetting it.
 */
#include "db/components/CairnEngine.h"

#include "db/components/CairnSession.h"
#include "db/components/ComponentErrors.h"
#include "platform/Platform.h"

#include <algorithm>

namespace cairn {

using harrowmark::platform::SameTextNoCase;

// Created on the first call; the language makes that safe even when several threads arrive
// together.
TCairnEngineInstance& TCairnEngineInstance::Get()
{
    static TCairnEngineInstance Instance;
    return Instance;
}

// Does nothing when already active. The lock file name is read at this moment, so it has to be set
// beforehand.
void TCairnEngineInstance::Activate()
{
    if (!Active()) FDataEngine.Initialize(FDataEngine.FLockFileName);
}

void TCairnEngineInstance::Deactivate()
{
    if (!Active()) return;
    std::vector<TCairnSession*> Sessions;
    {
        std::lock_guard Lock(FSessionSection);
        // The list is copied so that SetActive runs without the lock held, and a session added or
        // removed meanwhile does not upset the loop.
        Sessions = FSessions;
    }
    // Sessions go inactive first, because they work on the engine that Reset then clears. They
    // stay in the list and can be activated again.
    for (TCairnSession* Session : Sessions) Session->SetActive(false);
    FDataEngine.Reset();
}

void TCairnEngineInstance::AddSession(TCairnSession& Session)
{
    std::lock_guard Lock(FSessionSection);
    FSessions.push_back(&Session);
}

void TCairnEngineInstance::RemoveSession(TCairnSession& Session)
{
    std::lock_guard Lock(FSessionSection);
    std::erase(FSessions, &Session);
}

// Letter case is ignored. If two sessions share a name, the one added first is found; nullptr when
// there is none.
TCairnSession* TCairnEngineInstance::FindSession(const std::string& Name) const
{
    std::lock_guard Lock(FSessionSection);
    const auto Found = std::find_if(FSessions.begin(), FSessions.end(),
                                    [&](const TCairnSession* Session) { return SameTextNoCase(Session->SessionName(), Name); });
    return Found == FSessions.end() ? nullptr : *Found;
}

TCairnSession* TCairnEngineInstance::FindSessionOf(const TDataSession* Session) const
{
    std::lock_guard Lock(FSessionSection);
    const auto Found = std::find_if(FSessions.begin(), FSessions.end(), [&](const TCairnSession* Component) {
        // Active is tested first, so DataSession is asked only of sessions that are active.
        return Component->Active() && &Component->DataSession() == Session;
    });
    return Found == FSessions.end() ? nullptr : *Found;
}

// An empty name means the default session and skips the lookup. An unknown name raises an error,
// so callers need no null test.
TCairnSession& TCairnEngine::FindSession(const std::string& SessionName) const
{
    if (SessionName.empty()) return DefaultSession();
    TCairnSession* Session = Instance().FindSession(SessionName);
    if (!Session) DatabaseError(SInvalidSessionName, SessionName);
    return *Session;
}

// Called first in each setter below, so a refused change leaves the setting as it was.
void TCairnEngine::CheckInactive() const
{
    if (Active()) DatabaseError(SEngineActive);
}

void TCairnEngine::SetLockFileName(const std::string& Value)
{
    CheckInactive();
    DataEngine().FLockFileName = Value;
}

void TCairnEngine::SetDataExtension(const std::string& Value)
{
    CheckInactive();
    DataEngine().FDataExtension = Value;
}

void TCairnEngine::SetIndexExtension(const std::string& Value)
{
    CheckInactive();
    DataEngine().FIndexExtension = Value;
}

void TCairnEngine::SetBlobExtension(const std::string& Value)
{
    CheckInactive();
    DataEngine().FBlobExtension = Value;
}

void TCairnEngine::SetMaxDataBufferSize(std::uint32_t Value)
{
    CheckInactive();
    DataEngine().FMaxDataBufferSize = Value;
}

void TCairnEngine::SetMaxIndexBufferSize(std::uint32_t Value)
{
    CheckInactive();
    DataEngine().FMaxIndexBufferSize = Value;
}

void TCairnEngine::SetMaxBlobBufferSize(std::uint32_t Value)
{
    CheckInactive();
    DataEngine().FMaxBlobBufferSize = Value;
}

// One pair of values serves read, write and transaction locks alike: a wait of 100 with 5 retries
// sets all three waits to 100 and all three retry counts to 5.
void TCairnEngine::SetTableLockWait(std::uint32_t WaitTime, std::uint16_t Retries)
{
    CheckInactive();
    TDataEngine& Engine = DataEngine();
    Engine.FReadLockWaitTime = Engine.FWriteLockWaitTime = Engine.FTransLockWaitTime = WaitTime;
    Engine.FReadLockRetries = Engine.FWriteLockRetries = Engine.FTransLockRetries = Retries;
}

// Goes through the engine's own setter, as SetSignature does, instead of assigning a field
// directly.
void TCairnEngine::SetLargeFileSupport(bool Value)
{
    CheckInactive();
    DataEngine().SetLargeFileSupport(Value);
}

void TCairnEngine::SetSignature(const std::string& Value)
{
    CheckInactive();
    DataEngine().SetSignature(Value);
}

// The one TCairnEngine that callers share, made on first use.
TCairnEngine& CairnEngine()
{
    static TCairnEngine Engine;
    return Engine;
}

}  // namespace cairn
