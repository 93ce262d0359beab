#pragma once
// The log table "harrowmark" as the window uses it: opened at start-up (and
// offered for creation when its files are missing), one row per outcome, the
// "Create / Empty Database" and "Export Database to CSV" commands, and closed
// when the window closes.
//
// A command closes the table, runs its scripts one query component each in
// the table's folder, and whatever happened opens the table again and takes
// the busy cursor down; the first error is passed on. A row that cannot be
// posted is cancelled, so the next outcome can be logged.
//
// User-interface thread only.

#include "app/core/LogTable.h"
#include "db/components/cairntb.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace harrowmark::app {

// What the table's commands need of the front-end.
class TDatabaseDialogs {
public:
    virtual ~TDatabaseDialogs() = default;
    // A box with Yes and No; true for Yes.
    virtual bool ConfirmYesNo(const std::string& Text) = 0;
    // The application-wide busy cursor on or off.
    virtual void SetBusyCursor(bool Busy) = 0;
    // A plain message with an OK button.
    virtual void ShowMessage(const std::string& Text) = 0;
};

class TLogDatabase final : public TLogTable {
public:
    // Folder: where the table lives, ending in '/'.
    TLogDatabase(TDatabaseDialogs& Dialogs, std::string Folder);

    const std::string& Folder() const { return FFolder; }
    bool IsOpen() const { return Fharrowmark.Active(); }
    cairn::TCairnTable& Table() { return Fharrowmark; }

    // Opens the table. When its files are missing, asks (unless Ask is false)
    // and on Yes creates it and opens it; on No leaves it closed. Damaged
    // files raise ETableDamaged, and every row is then refused with it until
    // the table opens again; any other error passes on with the table closed.
    void OpenAtStart(bool Ask = true);
    // FormClose.
    void Close() { Fharrowmark.Close(); }
    // Update_FellstrandDB. A row refused because the files are damaged
    // raises ETableDamaged.
    void AppendRow(const TLogRow& Row) override;
    // Button_CreateDBClick.
    void CreateOrEmpty();
    // GlowButton1Click.
    void Export();

private:
    void RunCommand(const std::function<void()>& Statements);
    void RunScript(const std::vector<std::string>& Lines);

    // ETableDamaged for an engine error that says the files are damaged.
    [[noreturn]] void RaiseDamaged(const std::exception& Error);

    TDatabaseDialogs& FDialogs;
    std::string FFolder;
    std::optional<ETableDamaged> FDamage;  // why the table could not be opened
    cairn::TCairnTable Fharrowmark;
};

}  // namespace harrowmark::app
