#include "app/core/LogDatabase.h"

#include "app/core/LogTableScripts.h"
#include "db/components/CairnQuery.h"
#include "db/engine/core/CairnEngineError.h"
#include "db/engine/core/ErrorCodes.h"
#include "platform/Folders.h"

#include <exception>

namespace harrowmark::app {

TLogDatabase::TLogDatabase(TDatabaseDialogs& Dialogs, std::string Folder)
    : FDialogs(Dialogs), FFolder(std::move(Folder))
{
    Fharrowmark.SetDatabaseName(FFolder);
    Fharrowmark.SetTableName(LogTableName);
}

void TLogDatabase::OpenAtStart(bool Ask)
{
    try {
        Fharrowmark.Open();
        return;
    } catch (const cairn::ECairnEngineError& Error) {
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
    Fharrowmark.Insert();
    try {
        Fharrowmark.FieldByName("Host").SetAsString(Row.Host);
        Fharrowmark.FieldByName("Status").SetAsString(Row.Status);
        Fharrowmark.FieldByName("FromIpAddress").SetAsString(Row.FromIpAddress);
        Fharrowmark.FieldByName("ToIpAddress").SetAsString(Row.ToIpAddress);
        Fharrowmark.FieldByName("MsRoundTripTime").SetAsInteger(Row.MsRoundTripTime);
        Fharrowmark.FieldByName("BytesReceived").SetAsInteger(Row.BytesReceived);
        Fharrowmark.Post();
    } catch (...) {
        // A row left in the insert state would be posted again, and fail
        // again, with every later outcome.
        Fharrowmark.Cancel();
        throw;
    }
}

void TLogDatabase::CreateOrEmpty()
{
    RunCommand([this] {
        for (const std::vector<std::string>& Script : CreateOrEmptyScripts()) RunScript(Script);
    });
}

void TLogDatabase::Export()
{
    RunCommand([this] { RunScript(ExportScript()); });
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
