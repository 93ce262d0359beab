/*
 * Connects a named database component to a folder through its session's engine session.
 * FDataDirectory is the whole connection state: Open sets it, Close clears it, and the name,
 * folder and KeepTablesOpen can change only while it is null. Each object registers with its
 * session when constructed and leaves it when destroyed.
 */
#include "db/components/CairnDatabase.h"

#include "db/components/CairnSession.h"
#include "db/components/ComponentErrors.h"
#include "platform/Platform.h"

namespace cairn {

using harrowmark::platform::SameTextNoCase;

bool IsDirectoryPath(const std::string& Name)
{
    return Name.find('/') != std::string::npos && !SameTextNoCase(Name, "Memory");
}

namespace {

// Turns /data// into /data, but leaves a lone / as the root folder.
std::string WithoutTrailingSlashes(std::string Path)
{
    while (Path.size() > 1 && Path.back() == '/') Path.pop_back();
    return Path;
}

// Turns /srv/data/ into srv/data; inner slashes stay, and a name of slashes alone becomes empty.
std::string WithoutOuterSlashes(const std::string& Name)
{
    const auto First = Name.find_first_not_of('/');
    if (First == std::string::npos) return {};
    return Name.substr(First, Name.find_last_not_of('/') - First + 1);
}

}  // namespace

TCairnDatabase::TCairnDatabase(TCairnSession* Session) : FSession(Session ? *Session : DefaultSession())
{
    FSession.AddDatabase(*this);
}

// A path serves as both name and folder. Any other name leaves the folder empty, which means the
// current one.
TCairnDatabase::TCairnDatabase(TCairnSession& Session, const std::string& DatabaseName, bool Temporary)
    : FSession(Session), FDatabaseName(DatabaseName), FTemporary(Temporary)
{
    if (IsDirectoryPath(DatabaseName)) FDirectory = WithoutTrailingSlashes(DatabaseName);
    FSession.AddDatabase(*this);
}

// Closing comes first, while the session still lists this database.
TCairnDatabase::~TCairnDatabase()
{
    Close();
    FSession.RemoveDatabase(*this);
}

void TCairnDatabase::CheckClosed() const
{
    if (Connected()) DatabaseError(SDatabaseOpen);
}

void TCairnDatabase::SetDatabaseName(const std::string& Value)
{
    CheckClosed();
    if (!FTemporary && IsDirectoryPath(Value)) DatabaseError(SInvalidDatabaseName, Value);
    // Setting the name it already has passes. A name held by another database passes only if that
    // one is a temporary the session can free now.
    const TCairnDatabase* Other = FSession.FindDatabase(Value);
    if (Other && Other != this && !FSession.FreeUnusedTemporary(Value)) DatabaseError(SDuplicateDatabaseName, Value);
    FDatabaseName = Value;
}

void TCairnDatabase::SetDirectory(const std::string& Value)
{
    CheckClosed();
    FDirectory = Value;
}

void TCairnDatabase::SetKeepTablesOpen(bool Value)
{
    CheckClosed();
    FKeepTablesOpen = Value;
}

void TCairnDatabase::Open()
{
    if (Connected()) return;
    if (!FTemporary && FDatabaseName.empty()) DatabaseError(SDatabaseNameMissing);
    // The session must be active before its DataSession is asked for the folder.
    FSession.SetActive(true);
    // An empty folder is the process's current one, as the engine takes it.
    FDataDirectory = &FSession.DataSession().OpenDataDirectory(WithoutOuterSlashes(FDatabaseName), FDirectory,
                                                               FKeepTablesOpen);
}

// The pointer is cleared before the engine call, so the database already counts as closed while
// the folder is let go. When the session is inactive, the pointer is simply dropped.
void TCairnDatabase::Close() noexcept
{
    if (!FDataDirectory) return;
    TDataDirectory* Directory = FDataDirectory;
    FDataDirectory = nullptr;
    if (FSession.Active()) FSession.DataSession().CloseDataDirectory(*Directory);
}

TDataDirectory& TCairnDatabase::DataDirectory() const
{
    if (!FDataDirectory) DatabaseError(SDatabaseClosed);
    return *FDataDirectory;
}

}  // namespace cairn
