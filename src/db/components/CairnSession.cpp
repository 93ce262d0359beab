/*
 * Manages a session's life between the component and the engine, and the databases opened under
 * it. Activate starts the engine and the default session, then copies the settings into a new
 * engine session; Deactivate undoes this, databases first. FDataSession is the mark of being
 * active, and the setters refuse changes while it is set. FDatabases lists the registered
 * databases without owning them, while FTemporaries owns those made by OpenDatabase. OpenDatabase
 * and CloseDatabase are used in pairs, because they count references.
 */
#include "db/components/CairnSession.h"

#include "db/components/CairnDatabase.h"
#include "db/components/CairnEngine.h"
#include "db/components/ComponentErrors.h"
#include "platform/Platform.h"

#include <algorithm>

namespace cairn {

using harrowmark::platform::SameTextNoCase;

TCairnSession::TCairnSession(const std::string& SessionName) : FSessionName(SessionName)
{
    // Checked before registering, so a refused session never enters the list. Unnamed sessions
    // skip the check, but have to be named before they can activate.
    if (!SessionName.empty() && TCairnEngineInstance::Get().FindSession(SessionName))
        DatabaseError(SDuplicateSessionName, SessionName);
    TCairnEngineInstance::Get().AddSession(*this);
}

TCairnSession::~TCairnSession()
{
    Deactivate();
    TCairnEngineInstance::Get().RemoveSession(*this);
}

void TCairnSession::SetSessionName(const std::string& Value)
{
    CheckInactive();
    const TCairnSession* Other = TCairnEngineInstance::Get().FindSession(Value);
    // Finding itself is allowed, which lets a session change only the case of its name, such as
    // "sales" to "Sales".
    if (Other && Other != this) DatabaseError(SDuplicateSessionName, Value);
    FSessionName = Value;
}

void TCairnSession::CheckInactive() const
{
    if (Active()) DatabaseError(SSessionActive);
}

bool TCairnSession::IsDefault() const
{
    return this == &DefaultSession();
}

TDataSession& TCairnSession::DataSession() const
{
    if (!FDataSession) DatabaseError(SSessionNotActive);
    return *FDataSession;
}

void TCairnSession::SetActive(bool Value)
{
    if (Value && !Active()) Activate();
    else if (!Value && Active()) Deactivate();
}

void TCairnSession::Activate()
{
    // Only the local engine exists in this program: a remote session has no
    // server to reach.
    if (FSessionType == TSessionType::stRemote) DatabaseError(SRemoteSessionInServer);
    TCairnEngineInstance& Instance = TCairnEngineInstance::Get();
    Instance.Activate();
    // The session still counts as inactive here, so the handler can change settings and even
    // supply the name, which is checked only afterwards.
    if (OnStartup) OnStartup(*this);
    if (FSessionName.empty()) DatabaseError(SSessionNameMissing);
    // Without the IsDefault test the default session would activate itself endlessly, as it is not
    // yet active at this point.
    if (!IsDefault()) DefaultSession().SetActive(true);
    TDataEngine& Engine = Instance.DataEngine();
    auto& Session = Engine.StartDataSession<TDataSession>(Engine);
    try {
        // The number keeps engine-side names distinct. If "Sales" is the first session activated,
        // the default session takes number 1 on the way and this one becomes "Sales_2".
        Session.FName = FSessionName + "_" + std::to_string(Instance.NextSessionNumber());
        Session.SetPrivateDirectory(FPrivateDir);
        Session.FStrictChangeDetection = FStrictChangeDetection;
        Session.FForceBufferFlush = FForceBufferFlush;
        Session.FLockRetries = FLockRetryCount;
        Session.FLockWait = FLockWaitTime;
        Session.FLockProtocol = static_cast<std::uint8_t>(FLockProtocol);
        // Capped at 100: a setting of 250 becomes 100, while 20 stays.
        Session.FProgress = std::min(FProgressSteps, 100);
        // OnPassword is looked up at each request, so a handler assigned after activation is used
        // as well.
        Session.FPasswords.SetRequest(
            [this](std::string& Password) { return OnPassword && OnPassword(*this, Password); });
    } catch (...) {
        Engine.CloseDataSession(Session);
        throw;
    }
    // Set last, so a failure during setup leaves the component inactive.
    FDataSession = &Session;
}

void TCairnSession::AddPassword(const std::string& Password)
{
    SetActive(true);
    // The component keeps no copy of its own: the password lives in the engine session and goes
    // with it.
    FDataSession->FPasswords.Add(Password);
}

void TCairnSession::RemovePassword(const std::string& Password)
{
    if (FDataSession) FDataSession->FPasswords.Remove(Password);
}

void TCairnSession::RemoveAllPasswords()
{
    if (FDataSession) FDataSession->FPasswords.Clear();
}

void TCairnSession::Deactivate() noexcept
{
    if (!FDataSession) return;
    FTemporaries.clear();
    // Walks a copy, since closing a database may change the list.
    for (TCairnDatabase* Database : std::vector<TCairnDatabase*>(FDatabases)) Database->Close();
    TDataSession* Session = FDataSession;
    // Cleared before the engine session is closed, so the component already reads as inactive then
    // and in OnShutdown.
    FDataSession = nullptr;
    Session->DataEngine().CloseDataSession(*Session);
    if (OnShutdown) {
        try {
            OnShutdown(*this);
        } catch (...) {
            // A shutdown handler's failure must not keep the session half-closed.
        }
    }
}

// Changes are refused while active because Activate copies most of these values once, and a later
// change would not reach the engine session.
#define SESSION_SETTER(Name, Type, Member)    \
    void TCairnSession::Set##Name(Type Value) \
    {                                         \
        CheckInactive();                      \
        Member = Value;                       \
    }
SESSION_SETTER(SessionType, TSessionType, FSessionType)
SESSION_SETTER(KeepConnections, bool, FKeepConnections)
SESSION_SETTER(LockRetryCount, std::uint8_t, FLockRetryCount)
SESSION_SETTER(LockWaitTime, std::uint16_t, FLockWaitTime)
SESSION_SETTER(LockProtocol, TLockProtocol, FLockProtocol)
SESSION_SETTER(PrivateDir, const std::string&, FPrivateDir)
SESSION_SETTER(ProgressSteps, std::int32_t, FProgressSteps)
SESSION_SETTER(StrictChangeDetection, bool, FStrictChangeDetection)
SESSION_SETTER(ForceBufferFlush, bool, FForceBufferFlush)
#undef SESSION_SETTER

TCairnDatabase* TCairnSession::FindDatabaseOf(const TDataDirectory* Directory) const
{
    // Connected is tested first, so a closed database is not asked for its directory. A null
    // Directory matches nothing, as the address of a referenced object is not null.
    for (TCairnDatabase* Database : FDatabases)
        if (Database->Connected() && &Database->DataDirectory() == Directory) return Database;
    return nullptr;
}

TCairnDatabase* TCairnSession::FindDatabase(const std::string& DatabaseName) const
{
    const auto Found = std::find_if(FDatabases.begin(), FDatabases.end(), [&](const TCairnDatabase* Database) {
        return SameTextNoCase(Database->DatabaseName(), DatabaseName);
    });
    return Found == FDatabases.end() ? nullptr : *Found;
}

TCairnDatabase& TCairnSession::OpenDatabase(const std::string& DatabaseName)
{
    SetActive(true);
    TCairnDatabase* Database = FindDatabase(DatabaseName);
    std::unique_ptr<TCairnDatabase> Made;
    if (!Database) {
        Made = std::make_unique<TCairnDatabase>(*this, DatabaseName, true);
        Made->SetKeepConnection(FKeepConnections);
        Database = Made.get();
    }
    // A temporary database that fails to connect is freed again.
    Database->Open();
    // Moving the pointer does not move the database, so Database stays valid. The reference is
    // added only after Open has succeeded.
    if (Made) FTemporaries.push_back(std::move(Made));
    Database->AddReference();
    return *Database;
}

void TCairnSession::CloseDatabase(TCairnDatabase& Database)
{
    Database.ReleaseReference();
    // After two OpenDatabase calls with no other references, the first close leaves a count of 1
    // and returns here. A kept temporary stays in FTemporaries with a count of 0, ready for reuse.
    if (Database.RefCount() > 0 || Database.KeepConnection()) return;
    if (Database.Temporary()) {
        // This destroys the database, so the caller's reference must not be used afterwards.
        std::erase_if(FTemporaries, [&](const auto& Held) { return Held.get() == &Database; });
    } else {
        Database.Close();
    }
}

bool TCairnSession::FreeUnusedTemporary(const std::string& DatabaseName)
{
    const auto Count = std::erase_if(FTemporaries, [&](const auto& Held) {
        // A temporary still in use is passed over, so false can mean either that none has the name
        // or that it is referenced.
        return Held->RefCount() == 0 && SameTextNoCase(Held->DatabaseName(), DatabaseName);
    });
    return Count > 0;
}

void TCairnSession::AddDatabase(TCairnDatabase& Database)
{
    FDatabases.push_back(&Database);
}

void TCairnSession::RemoveDatabase(TCairnDatabase& Database)
{
    std::erase(FDatabases, &Database);
}

TCairnSession& DefaultSession()
{
    static TCairnSession Session("Default");
    return Session;
}

}  // namespace cairn
