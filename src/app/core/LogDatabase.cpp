#include "app/core/LogDatabase.h"

#include "app/core/LogTableScripts.h"
#include "app/core/LogTable.h"
#include "db/components/cairntb.h"
#include "db/engine/cairneng.h"
#include "platform/Platform.h"

#include <exception>

namespace harrowmark::app {

namespace {

// The engine's codes for files it found damaged (a lock file that is not
// valid among them); a change cut off by a crash is mended on opening and
// never reaches the program as one of these.
bool IsDamage(std::uint16_t Code)
{
    return Code == cairn::CAIRN_HEADERCORRUPT || Code == cairn::CAIRN_FILECORRUPT ||
           Code == cairn::CAIRN_MEMOCORRUPT || Code == cairn::CAIRN_INDEXCORRUPT || Code == cairn::CAIRN_BADSIGNATURE;
}

// A path as a shell command line takes it.
std::string ShellWord(const std::string& Path)
{
    if (Path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+") ==
        std::string::npos)
        return Path;
    std::string Quoted = "'";
    for (const char C : Path) Quoted += C == '\'' ? std::string("'\\''") : std::string(1, C);
    return Quoted + "'";
}

}  // namespace

void TLogDatabase::RaiseDamaged(const std::exception& Error)
{
    const std::string Path = FFolder + LogTableName;
    throw ETableDamaged("The log table " + Path + " is damaged: " + Error.what(),
                        "Rows are not logged until it is mended: stop the monitor and run cairn-check --repair " +
                            ShellWord(Path));
}

TLogDatabase::TLogDatabase(TDatabaseDialogs& Dialogs, std::string Folder)
    : FDialogs(Dialogs), FFolder(std::move(Folder))
{
    Fharrowmark.SetDatabaseName(FFolder);
    Fharrowmark.SetTableName(LogTableName);
}

void TLogDatabase::OpenAtStart(bool Ask)
{
    FDamage.reset();
    try {
        Fharrowmark.Open();
        return;
    } catch (const cairn::ECairnEngineError& Error) {
        if (IsDamage(Error.ErrorCode())) {
            try {
                RaiseDamaged(Error);
            } catch (const ETableDamaged& Damage) {
                FDamage = Damage;
                throw;
            }
        }
        // Only missing files mean there is no table: a lock held a moment
        // too long by another monitor must never lead to emptying a good log.
        if (Error.ErrorCode() != cairn::CAIRN_OSENOENT) throw;
    }
    if (Ask && !FDialogs.ConfirmYesNo(NotFoundQuestion(FFolder, platform::HomeFolder()))) return;
    CreateOrEmpty();
    Fharrowmark.Open();
}

void TLogDatabase::AppendRow(const TLogRow& Row)
{
    if (FDamage && !IsOpen()) throw *FDamage;
    Fharrowmark.Insert();
    try {
        Fharrowmark.FieldByName("Host").SetAsString(Row.Host);
        Fharrowmark.FieldByName("Status").SetAsString(Row.Status);
        Fharrowmark.FieldByName("FromIpAddress").SetAsString(Row.FromIpAddress);
        Fharrowmark.FieldByName("ToIpAddress").SetAsString(Row.ToIpAddress);
        Fharrowmark.FieldByName("MsRoundTripTime").SetAsInteger(Row.MsRoundTripTime);
        Fharrowmark.FieldByName("BytesReceived").SetAsInteger(Row.BytesReceived);
        Fharrowmark.Post();
    } catch (const cairn::ECairnEngineError& Error) {
        // A row left in the insert state would be posted again, and fail
        // again, with every later outcome.
        Fharrowmark.Cancel();
        if (IsDamage(Error.ErrorCode())) RaiseDamaged(Error);
        throw;
    } catch (...) {
        Fharrowmark.Cancel();
        throw;
    }
}

void TLogDatabase::CreateOrEmpty()
{
    RunCommand([this] {
        // A script that throws ends the loop, so the later ones do not run.
        for (const std::vector<std::string>& Script : CreateOrEmptyScripts()) RunScript(Script);
    });
}

void TLogDatabase::Export()
{
    RunCommand([this] { RunScript(ExportScript()); });
    // Reached only when both the export and the reopening succeeded, since RunCommand throws
    // otherwise.
    FDialogs.ShowMessage(ExportedMessage);
}

void TLogDatabase::RunCommand(const std::function<void()>& Statements)
{
    FDialogs.SetBusyCursor(true);
    Fharrowmark.Close();
    std::exception_ptr Failure;
    try {
        Statements();
    } catch (...) {
        Failure = std::current_exception();
    }
    try {
        Fharrowmark.Open();
        FDamage.reset();
    } catch (...) {
        if (!Failure) Failure = std::current_exception();
    }
    FDialogs.SetBusyCursor(false);
    if (Failure) std::rethrow_exception(Failure);
}

void TLogDatabase::RunScript(const std::vector<std::string>& Lines)
{
    cairn::TCairnQuery Query;
    for (const std::string& Line : Lines) Query.AddSQL(Line);
    Query.SetDatabaseName(FFolder);
    Query.ExecSQL();
}

}  // namespace harrowmark::app
