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

inline constexpr const char* NotFoundQuestion =
    "Harrowmark database not found!\r\nCreate empty database in\r\napplication folder now?";
inline constexpr const char* ExportedMessage = "Database Exported to harrowmark.csv";

}  // namespace harrowmark::app
