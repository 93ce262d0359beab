// cairn-check --repair: the engine's table repair, run on the table opened
// exclusively, its findings printed one line each; and the playback of a
// journal a killed writer left, before a check.

#include <filesystem>
#include <iostream>

#include "TableCheck.h"
#include "db/engine/core/EngineSettings.h"
#include "db/engine/cursor/DataCursor.h"
#include "db/engine/session/DataSession.h"

namespace cairn::check {

namespace {

// Opens the table in an engine of its own (Prepare sets the cursor up
// first), runs Work on it and closes it.
template <class TPrepare, class TWork>
void WithTable(const std::string& TablePath, const std::string* Password, TPrepare&& Prepare, TWork&& Work)
{
    const std::filesystem::path Path(TablePath);
    TDataEngine Engine;
    Engine.Initialize();
    auto& Session = Engine.StartDataSession<TDataSession>(Engine);
    if (Password) Session.FPasswords.Add(*Password);
    const std::string Folder = Path.has_parent_path() ? Path.parent_path().string() : ".";
    TDataDirectory& Directory = Session.OpenDataDirectory("check", Folder, false);
    TDataCursor Cursor(Directory);
    Cursor.SetTableName(Path.filename().string());
    Prepare(Cursor);
    Cursor.OpenCursor();
    Work(Cursor);
    Cursor.CloseCursor();
}

}  // namespace

void PlayBackJournal(const std::string& TablePath, const std::string* Password)
{
    std::error_code Error;
    if (!std::filesystem::exists(TablePath + TEngineSettings{}.FJournalExtension, Error))
        return;
    try {
        WithTable(
            TablePath, Password, [](TDataCursor&) {}, [](TDataCursor&) {});
    } catch (const std::exception&) {
        // A table that cannot be opened so is checked as it lies.
    }
}

int RepairTable(const std::string& TablePath, const std::string* Password)
{
    try {
        WithTable(
            TablePath, Password,
            [](TDataCursor& Cursor) {
                Cursor.SetExclusive(true);
                Cursor.FRepairing = true;
                Cursor.FLogCallback = [](const std::string& Message) { std::cout << Message << '\n'; };
            },
            [](TDataCursor& Cursor) { Cursor.RepairTable(); });
    } catch (const std::exception& E) {
        std::cerr << E.what() << '\n';
        return 2;
    }
    return 0;
}

}  // namespace cairn::check
