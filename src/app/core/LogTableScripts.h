#pragma once
// The SQL the log-table commands run, one script per query component, and
// the texts the operator sees around them.

#include <string>
#include <vector>

namespace harrowmark::app {

inline constexpr const char* LogTableName = "harrowmark";
inline constexpr const char* ExportFileName = "harrowmark.csv";

// Create / Empty Database: empty an existing table, create a missing one,
// and give a table made before Status and ToIPAddress existed those columns.
inline const std::vector<std::vector<std::string>>& CreateOrEmptyScripts()
{
    static const std::vector<std::vector<std::string>> Scripts = {
        {"EMPTY TABLE IF EXISTS \"harrowmark\""},
        {"CREATE TABLE IF NOT EXISTS \"harrowmark\"",
         "(",
         "   \"Id\" AUTOINC,",
         "   \"Timestamp\" TIMESTAMP DEFAULT CURRENT_TIMESTAMP,",
         "   \"Host\" VARCHAR(30),",
         "   \"FromIpAddress\" VARCHAR(15),",
         "   \"MsRoundTripTime\" INTEGER,",
         "   \"BytesReceived\" INTEGER,",
         "PRIMARY KEY (\"RecordID\") COMPRESS NONE",
         "LOCALE CODE 0",
         "USER MAJOR VERSION 1",
         ")"},
        {"ALTER TABLE IF EXISTS \"harrowmark\"",
         "ADD IF NOT EXISTS Status VARCHAR(10),",
         "ADD IF NOT EXISTS ToIPAddress VARCHAR(15);"},
    };
    return Scripts;
}

inline const std::vector<std::string>& ExportScript()
{
    static const std::vector<std::string> Script = {"EXPORT TABLE harrowmark TO \"harrowmark.csv\" WITH HEADERS"};
    return Script;
}

// The question when the table's files are missing, naming the folder the
// table would be made in (Folder, ending in '/'), the operator's home folder
// Home (ending in '/', or empty) written as "~".
inline std::string NotFoundQuestion(const std::string& Folder, const std::string& Home)
{
    std::string Shown = Folder;
    if (Shown.size() > 1 && Shown.back() == '/') Shown.pop_back();
    if (!Home.empty() && Shown.rfind(Home, 0) == 0) Shown = "~/" + Shown.substr(Home.size());
    return "Harrowmark database not found!\r\nCreate empty database in\r\n" + Shown + " now?";
}
inline constexpr const char* ExportedMessage = "Database Exported to harrowmark.csv";

}  // namespace harrowmark::app
