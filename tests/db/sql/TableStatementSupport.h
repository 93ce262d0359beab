#pragma once
// A folder of tables in a session, scripts run in it the way a query runs
// them (split, then each statement prepared and executed in turn), and what
// tests read back: files, columns, counters and rows.

#include "db/engine/cursor/DataCursor.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/LiteralText.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/file/FileTestSupport.h"
#include "db/engine/session/DataSession.h"
#include "db/sql/cairnsq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace cairn::test {

using testing::ErrorCodeOf;
using testing::TTempFolder;

// The application's three scripts.
inline constexpr const char* EmptyScript = "EMPTY TABLE IF EXISTS \"harrowmark\"";
inline constexpr const char* CreateScript =
    "CREATE TABLE IF NOT EXISTS \"harrowmark\"\r\n(\r\n"
    "  \"Id\" AUTOINC,\r\n  \"Timestamp\" TIMESTAMP DEFAULT CURRENT_TIMESTAMP,\r\n"
    "  \"Host\" VARCHAR(30),\r\n  \"FromIpAddress\" VARCHAR(15),\r\n"
    "  \"MsRoundTripTime\" INTEGER,\r\n  \"BytesReceived\" INTEGER,\r\n"
    "  PRIMARY KEY (\"RecordID\") COMPRESS NONE\r\n  LOCALE CODE 0\r\n  USER MAJOR VERSION 1\r\n)";
inline constexpr const char* AlterScript =
    "ALTER TABLE IF EXISTS \"harrowmark\"\r\n"
    "ADD IF NOT EXISTS Status VARCHAR(10),\r\nADD IF NOT EXISTS ToIPAddress VARCHAR(15);";

struct TRunResult {
    std::vector<std::uint32_t> RowsAffected;
};

class TableStatementTest : public ::testing::Test {
protected:
    // The engine must be initialized before it starts a session, and the session opens the
    // directory. Both come back by reference, so the two pointers only borrow them and a test must
    // not delete them.
    void SetUp() override
    {
        FEngine.Initialize();
        FSession = &FEngine.StartDataSession<TDataSession>(FEngine);
        FDirectory = &FSession->OpenDataDirectory("db", FFolder.Path(), false);
    }

    // Runs every statement of Script; the first error passes on.
    std::vector<std::uint32_t> Run(const std::string& Script)
    {
        // Gets one entry per statement, in script order. When a statement throws, the counts are
        // lost with this vector, but the statements before it have already been executed.
        std::vector<std::uint32_t> rows;
        for (const TScriptStatement& part : SplitScript(Script)) {
            // A fresh statement each time round, prepared only after the one before has run, so a
            // script may create a table and then alter it.
            TQueryStatement statement(*FDirectory);
            statement.FDataLostCallback = FDataLost;
            // Percentages of successive statements land in one list with nothing between them;
            // clear FProgress first when a test wants those of a single run.
            statement.FProgressCallback = [this](int Percent) { FProgress.push_back(Percent); };
            statement.PrepareStatement(part.Text, part.Line, part.Column);
            statement.ExecuteStatement();
            rows.push_back(statement.FRowsAffected);
        }
        return rows;
    }

    // The engine error code running Script raises, 0 for none.
    std::uint16_t RunError(const std::string& Script)
    {
        // The row counts are dropped here; a test that needs them calls Run itself.
        return ErrorCodeOf([&] { Run(Script); });
    }

    bool Exists(const std::string& File) const { return std::filesystem::exists(FFolder.File(File)); }

    // The folder's file names, sorted, the lock file and the journal beside
    // each table's data file (made by its first change) left out; a journal
    // without its table is listed.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(FFolder.Path())) {
            const std::filesystem::path name = entry.path().filename();
            const bool tableJournal =
                name.extension() == ".jnl" && std::filesystem::exists(entry.path().parent_path() / name.stem() += ".dat");
            if (name != "cairn.lck" && !tableJournal) names.push_back(name.string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The caller owns the cursor and closes it by letting it go. The table name has to be set
    // before OpenCursor.
    std::unique_ptr<TDataCursor> Open(const std::string& Table = "harrowmark")
    {
        auto cursor = std::make_unique<TDataCursor>(*FDirectory);
        cursor->SetTableName(Table);
        cursor->OpenCursor();
        return cursor;
    }

    std::vector<std::string> Columns(const std::string& Table = "harrowmark")
    {
        std::vector<std::string> names;
        const auto cursor = Open(Table);
        for (const TFieldDefinition& field : cursor->FieldDefinitions()) names.push_back(field.FieldName);
        return names;
    }

    // Appends rows with the given hosts.
    void Insert(const std::vector<std::string>& Hosts, const std::string& Table = "harrowmark")
    {
        auto cursor = Open(Table);
        // A field is addressed by its number, not by its place in the list, so the name is looked
        // up once before the loop.
        const std::uint16_t host = FieldNumber(*cursor, "Host");
        for (const std::string& name : Hosts) {
            std::vector<std::uint8_t> row(cursor->RecordSize());
            // Comes before PutField, which then changes the host alone; the other columns keep
            // what InitRecord gave them.
            cursor->InitRecord(row);
            cursor->RecordFormat().PutField(host, row, {reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
            cursor->AppendRecord(row);
        }
    }

    static std::uint16_t FieldNumber(const TDataCursor& Cursor, const std::string& Name)
    {
        for (const TFieldDefinition& field : Cursor.FieldDefinitions())
            if (field.FieldName == Name) return field.FieldNum;
        // Marks the test as failed without stopping it, so the caller carries on with 0.
        ADD_FAILURE() << "no column " << Name;
        return 0;
    }

    // Each row's value of a column as text: "<null>", the characters of a
    // character column, the number of an integer one; then its record identifier.
    std::vector<std::string> Rows(const std::string& Column, const std::string& Table = "harrowmark")
    {
        auto cursor = Open(Table);
        const std::uint16_t number = FieldNumber(*cursor, Column);
        const TFieldDefinition* field = cursor->RecordFormat().FindField(number);
        std::vector<std::string> rows;
        std::vector<std::uint8_t> row(cursor->RecordSize());
        // GetNextRecord reads on from the cursor's position, so the cursor is put before the first
        // record. The same row buffer is filled again for each record.
        cursor->SetToBegin();
        while (cursor->GetNextRecord(row) == ReadOK) {
            std::vector<std::uint8_t> value(field->DataSize);
            // Stays when GetField returns true, its sign for a null. Character values end at their
            // first zero byte, as the buffer has the column's full size.
            std::string text = "<null>";
            if (!cursor->RecordFormat().GetField(number, row, value))
                text = field->DataType == TypeInteger ? std::to_string(GetI32(value.data()))
                                                      : std::string(value.begin(), std::find(value.begin(), value.end(), 0));
            // A null in the record with identifier 3 gives "<null>#3", and the host "a" in record
            // 1 gives "a#1".
            rows.push_back(text + "#" + std::to_string(GetI32(row.data() + RecordIDOffset)));
        }
        return rows;
    }

    // Every row field by field, its record identifier first: "<null>", the
    // characters of a text, the number of a whole number or float (shortest
    // exact form), a date as written in literals, a time as its
    // milliseconds, a timestamp as its stored double.
    std::vector<std::vector<std::string>> AllRows(const std::string& Table = "harrowmark")
    {
        auto cursor = Open(Table);
        std::vector<std::vector<std::string>> rows;
        std::vector<std::uint8_t> row(cursor->RecordSize());
        cursor->SetToBegin();
        while (cursor->GetNextRecord(row) == ReadOK) {
            std::string id(1, '#');
            id += std::to_string(GetI32(row.data() + RecordIDOffset));
            std::vector<std::string> fields{std::move(id)};
            for (const TFieldDefinition& field : cursor->FieldDefinitions()) {
                std::vector<std::uint8_t> value(field.DataSize);
                fields.push_back(cursor->RecordFormat().GetField(field.FieldNum, row, value) ? "<null>"
                                                                                             : ValueText(field, value));
            }
            rows.push_back(std::move(fields));
        }
        return rows;
    }

    static std::string ValueText(const TFieldDefinition& Field, const std::vector<std::uint8_t>& Value)
    {
        const std::uint8_t* p = Value.data();
        const auto shortest = [](double Number) {
            std::array<char, 64> text{};
            const auto end = std::to_chars(text.data(), text.data() + text.size(), Number).ptr;
            return std::string(text.data(), end);
        };
        switch (Field.DataType) {
        case TypeChar: return std::string(Value.begin(), std::find(Value.begin(), Value.end(), 0));
        case TypeSmallInt: return std::to_string(GetI16(p));
        case TypeWord: return std::to_string(GetU16(p));
        case TypeInteger: return std::to_string(GetI32(p));
        case TypeLargeInt: return std::to_string(GetI64(p));
        case TypeFloat: return shortest(GetDouble(p));
        case TypeDate: return DateToText(*DateFromDayNumber(GetI32(p)));
        case TypeTime: return std::to_string(GetI32(p)) + "ms";
        case TypeTimestamp: return shortest(GetDouble(p));
        default: return "?";
        }
    }

    // LastRecordID and LastAutoIncID of the data header.
    std::array<std::int32_t, 2> Counters(const std::string& Table = "harrowmark")
    {
        // The cursor must live until both counters are read, because data refers to a file reached
        // through it.
        const auto cursor = Open(Table);
        TDataFile& data = cursor->DataTable()->DataFile();
        return {data.GetLastRecordID(), data.GetLastAutoIncID()};
    }

    // cairn-check's exit status and output on a table of the folder.
    std::pair<int, std::string> Check(const std::string& Table = "harrowmark") const
    {
        // The quotes keep the shell from splitting a folder path that has spaces in it.
        return RunTool(std::string(CAIRN_CHECK_PATH) + " '" + FFolder.File(Table) + "'");
    }

    static std::pair<int, std::string> RunTool(const std::string& Command)
    {
        std::string out;
        // Error output joins the normal output, so a test sees both in one string.
        FILE* pipe = popen((Command + " 2>&1").c_str(), "r");
        if (pipe == nullptr) return {-1, out};
        std::array<char, 4096> chunk{};
        while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe)) out.append(chunk.data(), n);
        // Called only after reading to the end of the output, so the tool is not left blocked on a
        // full pipe.
        const int status = pclose(pipe);
        // The wait status has to be unpacked: on Linux 256 means exit code 1. A process that did
        // not end by exiting gives -1, as does a pipe that could not be opened.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    }

    // Members are destroyed in reverse order, so the engine goes before the folder that holds its
    // tables.
    TTempFolder FFolder;
    TDataEngine FEngine;
    TDataSession* FSession = nullptr;
    TDataDirectory* FDirectory = nullptr;
    // Empty unless a test sets it. A handler answers by writing to the two bool references.
    std::function<void(TDataLossCause, const std::string&, bool&, bool&)> FDataLost;
    std::vector<int> FProgress;
};

}  // namespace cairn::test
