#pragma once
// The log table in a fresh folder, for the component benchmarks.

#include "db/components/cairntb.h"
#include "db/engine/data/LogTable.h"
#include "db/engine/table/DirectoryTables.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace cairn {

// A fresh folder under the system's temporary one, removed afterwards.
struct TBenchFolder {
    TBenchFolder()
    {
        std::string Template = (std::filesystem::temp_directory_path() / "harrowmark-bench-XXXXXX").string();
        if (!::mkdtemp(Template.data())) throw std::runtime_error("mkdtemp failed");
        Path = Template + "/";
    }
    ~TBenchFolder() { std::filesystem::remove_all(Path); }
    std::string Path;
};

inline void CreateLogTable(const std::string& Folder)
{
    TTableDefinition Definition;
    Definition.Fields = test::LogTableFields(true);
    TCairnDatabase& Database = DefaultSession().OpenDatabase(Folder);
    TDataDirectory& Directory = Database.DataDirectory();
    CloseDataTable(Directory, CreateDataTable(Directory, "harrowmark", false, Definition), false);
    DefaultSession().CloseDatabase(Database);
}

}  // namespace cairn
