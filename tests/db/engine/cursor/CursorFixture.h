#pragma once
// A folder with the log table and cursors on it; rows are appended with the
// host name as their mark.

#include "db/engine/cursor/DataCursor.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/index/TreeVerifier.h"
#include "db/engine/table/TableFixture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace cairn::testing {

// What cairn-check, run as users run it, finds in the table at Path: empty
// when it exits 0.
inline std::string CheckFindings(const std::string& Path)
{
#ifdef CAIRN_CHECK_PATH
    std::string out;
    FILE* pipe = popen((std::string(CAIRN_CHECK_PATH) + " " + Path + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return "cannot run cairn-check";
    std::array<char, 4096> chunk{};
    while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
        out.append(chunk.data(), n);
    const int status = pclose(pipe);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::string() : "findings:\n" + out;
#else
    (void)Path;
    return {};
#endif
}

constexpr std::uint16_t IdField = 1;

// A 4-byte integer field of Row, 0 when null.
inline std::int32_t IntegerOf(const TDataCursor& Cursor, std::uint16_t Field, std::span<const std::uint8_t> Row)
{
    std::int32_t value = 0;
    std::uint8_t bytes[4] = {};
    if (!Cursor.RecordFormat().GetField(Field, Row, bytes))
        std::memcpy(&value, bytes, 4);
    return value;
}

inline std::int32_t RecordIDOf(std::span<const std::uint8_t> Row)
{
    std::int32_t value = 0;
    std::memcpy(&value, Row.data() + RecordIDOffset, 4);
    return value;
}

class CursorTest : public TableTest {
protected:
    static constexpr std::uint16_t HostField = 3;

    std::unique_ptr<TDataCursor> OpenCursor(TDataDirectory& Directory, const std::string& Name = "log",
                                            bool ReadOnly = false)
    {
        auto cursor = std::make_unique<TDataCursor>(Directory);
        cursor->SetTableName(Name);
        cursor->SetReadOnly(ReadOnly);
        cursor->OpenCursor();
        return cursor;
    }

    // An index "ByHost" on the Host field.
    static TIndexDefinition HostIndex(bool Unique)
    {
        TIndexDefinition byHost;
        byHost.IndexName = "ByHost";
        byHost.KeyUnique = Unique;
        byHost.KeyFieldCount = 1;
        byHost.KeyFields[0] = HostField;
        return byHost;
    }

    void CreateTable(const TTableDefinition& Definition)
    {
        TDataDirectory& directory = QuickFolder();
        CloseDataTable(directory, CreateDataTable(directory, "log", false, Definition), false);
    }

    static std::vector<std::uint8_t> NewRow(TDataCursor& Cursor, const std::string& Host)
    {
        std::vector<std::uint8_t> row(Cursor.RecordSize());
        Cursor.InitRecord(row);
        Cursor.RecordFormat().PutField(HostField, row, {reinterpret_cast<const std::uint8_t*>(Host.data()), Host.size()});
        return row;
    }

    static void Append(TDataCursor& Cursor, const std::string& Host)
    {
        std::vector<std::uint8_t> row = NewRow(Cursor, Host);
        Cursor.AppendRecord(row);
    }

    static std::string HostOf(const TDataCursor& Cursor, std::span<const std::uint8_t> Row)
    {
        std::vector<std::uint8_t> value(30);
        if (Cursor.RecordFormat().GetField(HostField, Row, value))
            return {};
        return {value.begin(), std::find(value.begin(), value.end(), 0)};
    }

    // Moves Cursor onto the row of Host and returns it.
    static std::vector<std::uint8_t> Find(TDataCursor& Cursor, const std::string& Host)
    {
        std::vector<std::uint8_t> row(Cursor.RecordSize());
        Cursor.SetToBegin();
        while (Cursor.GetNextRecord(row) == 0)
            if (HostOf(Cursor, row) == Host)
                return row;
        ADD_FAILURE() << Host << " not found";
        return row;
    }

    // Every tree sound and holding exactly the key of each active record,
    // and every index page either in a tree or on the free chain.
    static void ExpectIndexesConsistent(TDataCursor& Cursor)
    {
        TIndexFile& index = Cursor.DataTable()->IndexFile();
        TDataFile& data = Cursor.DataTable()->DataFile();
        TDataBitmap used;
        for (std::size_t slot = 0; slot <= index.IndexCount(); ++slot) {
            const TTreeReport report = VerifyTree(index, slot, index.KeyFormat(static_cast<std::int32_t>(slot)),
                                                  index.IndexDisplayName(slot));
            EXPECT_EQ(report.Findings, std::vector<std::string>{}) << "index " << slot;
            EXPECT_EQ(static_cast<std::int32_t>(report.KeyCount), data.RecordCount()) << "index " << slot;
            used.OrWith(report.Pages);
            index.Tree(slot).Scan([&](const std::uint8_t* Key, std::uint32_t Number) {
                TBufferRef record;
                data.ReadRecordSlot(nullptr, static_cast<std::int32_t>(Number), TBufferedFile::DirectionNone, record);
                const std::vector<std::uint8_t> expected = Cursor.GetKeyValues(slot, record->Data());
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), Key)) << "slot " << Number;
                EXPECT_EQ(record.As<TRecord>().Status(), 0) << "slot " << Number;
                return true;
            });
        }
        EXPECT_EQ(VerifyFreeChain(index, used), std::vector<std::string>{});
    }

    // Every row's host once, and RecordID and Id 1, 2, 3 ... Rows in
    // primary-index order.
    static void ExpectRowsOnceWithoutGaps(TDataCursor& Cursor, std::size_t Rows)
    {
        std::vector<std::uint8_t> row(Cursor.RecordSize());
        std::set<std::string> hosts;
        std::int32_t expected = 1;
        Cursor.SetToBegin();
        while (Cursor.GetNextRecord(row) == 0) {
            EXPECT_TRUE(hosts.insert(HostOf(Cursor, row)).second);
            EXPECT_EQ(RecordIDOf(row), expected);
            EXPECT_EQ(IntegerOf(Cursor, IdField, row), expected);
            ++expected;
        }
        EXPECT_EQ(hosts.size(), Rows);
    }

    // The integrity check, run as users run it, finds nothing in the log table.
    void ExpectCheckClean() const { EXPECT_EQ(CheckFindings(FFolder.File("log")), ""); }

    // Every row in primary-index order, by host.
    static std::vector<std::string> Scan(TDataCursor& Cursor)
    {
        std::vector<std::string> hosts;
        std::vector<std::uint8_t> row(Cursor.RecordSize());
        Cursor.SetToBegin();
        while (Cursor.GetNextRecord(row) == 0)
            hosts.push_back(HostOf(Cursor, row));
        return hosts;
    }
};

}  // namespace cairn::testing
