#pragma once
// A fresh folder per test, with the log table created in it through the
// process-wide engine's own table creation, and a table component on it.

#include "db/components/cairntb.h"
#include "db/engine/data/LogTable.h"
#include "db/engine/file/FileTestSupport.h"
#include "db/engine/table/DirectoryTables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace cairn::testing {

class ComponentTest : public ::testing::Test {
protected:
    // The log table as the application's scripts leave it: eight columns.
    static TTableDefinition LogDefinition(bool WithStatus = true)
    {
        TTableDefinition Definition;
        Definition.Fields = test::LogTableFields(WithStatus);
        return Definition;
    }

    void CreateTable(const TTableDefinition& Definition, const std::string& Name = "harrowmark")
    {
        TCairnDatabase& Database = DefaultSession().OpenDatabase(FFolder.Path());
        TDataDirectory& Directory = Database.DataDirectory();
        CloseDataTable(Directory, CreateDataTable(Directory, Name, false, Definition), false);
        DefaultSession().CloseDatabase(Database);
    }

    // A closed table component on the folder's "harrowmark".
    std::unique_ptr<TCairnTable> LogTable()
    {
        auto Table = std::make_unique<TCairnTable>();
        Table->SetDatabaseName(FFolder.Path());
        Table->SetTableName("harrowmark");
        return Table;
    }

    static void AppendRow(TCairnTable& Table, const std::string& Host, std::int32_t RoundTrip = 0)
    {
        Table.Insert();
        Table.FieldByName("Host").SetAsString(Host);
        Table.FieldByName("MsRoundTripTime").SetAsInteger(RoundTrip);
        Table.Post();
    }

    // Each row's values of the named columns, in table order, as text.
    static std::vector<std::vector<std::string>> Rows(TCairnTable& Table, const std::vector<std::string>& Columns)
    {
        std::vector<std::vector<std::string>> Result;
        for (Table.First(); !Table.Eof(); Table.Next()) {
            std::vector<std::string> Row;
            for (const std::string& Column : Columns) Row.push_back(Table.FieldByName(Column).AsString());
            Result.push_back(std::move(Row));
        }
        return Result;
    }

    TTempFolder FFolder;
};

// The text of the error Action raises; "" when it raises none.
template <class F>
std::string ErrorText(F&& Action)
{
    try {
        Action();
    } catch (const std::exception& Error) {
        return Error.what();
    }
    return {};
}

}  // namespace cairn::testing
