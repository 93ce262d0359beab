#pragma once
// The log table in a test's folder: made with the engine's own table
// creation (as the application's scripts leave it, or in the older layout
// without Status and ToIPAddress), and its rows read back through a table
// component; and dialogs that record what the commands show.

#include "app/core/LogDatabase.h"
#include "db/components/cairntb.h"
#include "db/engine/data/LogTable.h"
#include "db/engine/table/DirectoryTables.h"

#include <string>
#include <vector>

namespace harrowmark::app::test {

inline void CreateLogTable(const std::string& Folder, bool WithStatus = true, bool HostRequired = false)
{
    cairn::TTableDefinition Definition;
    Definition.Fields = cairn::test::LogTableFields(WithStatus);
    Definition.Fields[2].Required = HostRequired;
    cairn::TCairnDatabase& Database = cairn::DefaultSession().OpenDatabase(Folder);
    cairn::TDataDirectory& Directory = Database.DataDirectory();
    cairn::CloseDataTable(Directory, cairn::CreateDataTable(Directory, "harrowmark", false, Definition), false);
    cairn::DefaultSession().CloseDatabase(Database);
}

// Every row's values of the named columns of the log table (or TableName),
// as text, in table order.
inline std::vector<std::vector<std::string>> LogRows(const std::string& Folder,
                                                     const std::vector<std::string>& Columns = {
                                                         "Id", "Host", "Status", "FromIpAddress", "ToIPAddress",
                                                         "MsRoundTripTime", "BytesReceived"},
                                                     const std::string& TableName = "harrowmark")
{
    cairn::TCairnTable Table;
    Table.SetDatabaseName(Folder);
    Table.SetTableName(TableName);
    Table.Open();
    std::vector<std::vector<std::string>> Result;
    for (Table.First(); !Table.Eof(); Table.Next()) {
        std::vector<std::string> Row;
        for (const std::string& Name : Columns) Row.push_back(Table.FieldByName(Name).AsString());
        Result.push_back(Row);
    }
    return Result;
}

// The log table's dialogs, answered with Answer and recorded.
class TRecordingDialogs final : public TDatabaseDialogs {
public:
    explicit TRecordingDialogs(bool Yes = false) : Answer(Yes) {}
    bool ConfirmYesNo(const std::string& Text) override
    {
        Questions.push_back(Text);
        return Answer;
    }
    void SetBusyCursor(bool Busy) override { BusyChanges.push_back(Busy); }
    void ShowMessage(const std::string& Text) override { Messages.push_back(Text); }

    bool Answer = false;
    std::vector<std::string> Questions, Messages;
    std::vector<bool> BusyChanges;
};

}  // namespace harrowmark::app::test
