// cairn-check --repair: the engine's table repair, run on the table opened
// exclusively, its findings printed one line each.

#include <filesystem>
#include <iostream>

#include "TableCheck.h"
#include "db/engine/cursor/DataCursor.h"
#include "db/engine/session/DataSession.h"

namespace cairn::check {

// Opens the table through a cursor in an engine and session of its own and has the cursor repair
// it; an exception from the session start onwards ends in status 2.
int RepairTable(const std::string& TablePath, const std::string* Password)
{
    const std::filesystem::path Path(TablePath);
    TDataEngine Engine;
    Engine.Initialize();
    try {
        auto& Session = Engine.StartDataSession<TDataSession>(Engine);
        if (Password) Session.FPasswords.Add(*Password);
        // A bare name such as ORDERS is looked for in the current directory; DATA/ORDERS gives
        // folder DATA and table ORDERS.
        const std::string Folder = Path.has_parent_path() ? Path.parent_path().string() : ".";
        TDataDirectory& Directory = Session.OpenDataDirectory("repair", Folder, false);
        TDataCursor Cursor(Directory);
        Cursor.SetTableName(Path.filename().string());
        // Exclusive use, repair mode and the message callback are set before the open, so they
        // already apply during it.
        Cursor.SetExclusive(true);
        Cursor.FRepairing = true;
        Cursor.FLogCallback = [](const std::string& Message) { std::cout << Message << '\n'; };
        Cursor.OpenCursor();
        Cursor.RepairTable();
        Cursor.CloseCursor();
    } catch (const std::exception& E) {
        std::cerr << E.what() << '\n';
        return 2;
    }
    return 0;
}

}  // namespace cairn::check
