#pragma once
// Sessions on a fresh folder (SessionFixture.h) with the log table created in
// it and quick record-lock retries.

#include "db/engine/data/LogTable.h"
#include "db/engine/session/SessionFixture.h"
#include "db/engine/table/DirectoryTables.h"

#include <filesystem>

namespace cairn::testing {

class TableTest : public SessionTest {
protected:
    TDataSession& QuickSession()
    {
        TDataSession& session = NewSession();
        session.FLockRetries = 2;
        session.FLockWait = 1;
        return session;
    }

    TDataDirectory& QuickFolder() { return OpenFolder(QuickSession()); }

    // The folder through a session with the engine's own record-lock waits:
    // for processes that write at once, where another's Post may hold a lock
    // for long on a loaded machine.
    TDataDirectory& SharedFolder() { return OpenFolder(NewSession()); }

    static TTableDefinition LogDefinition()
    {
        TTableDefinition definition;
        definition.Fields = test::LogTableFields();
        return definition;
    }

    // Creates the table and closes it again, as table creation leaves it.
    void CreateLogTable(const std::string& Name = "log")
    {
        TDataDirectory& directory = QuickFolder();
        CloseDataTable(directory, CreateDataTable(directory, Name, false, LogDefinition()), false);
    }

    static TTableOpenOptions ExclusiveOpen()
    {
        TTableOpenOptions options;
        options.Exclusive = true;
        return options;
    }

    bool Exists(const std::string& Name) const { return std::filesystem::exists(FFolder.File(Name)); }
};

}  // namespace cairn::testing
