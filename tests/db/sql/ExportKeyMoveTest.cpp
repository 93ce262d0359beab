// An export that another writer changes under it, between two of its
// batches: rows whose key moves from ahead of the export's place to behind it
// or the other way are still written once each, none missing.

#include "TableStatementSupport.h"

#include <map>

namespace cairn::test {
namespace {

class ExportKeyMoveTest : public TableStatementTest {
protected:
    static constexpr int Rows = 3000;

    void SetUp() override
    {
        TableStatementTest::SetUp();
        Run("CREATE TABLE k (K INTEGER, Note VARCHAR(10), PRIMARY KEY (K))");
        auto cursor = Open("k");
        for (int i = 1; i <= Rows; ++i) {
            std::vector<std::uint8_t> row(cursor->RecordSize());
            cursor->InitRecord(row);
            PutKey(*cursor, row, 10 * i);
            std::string note("n");
            note.append(std::to_string(i));
            cursor->RecordFormat().PutField(2, row, {reinterpret_cast<const std::uint8_t*>(note.data()), note.size()});
            cursor->AppendRecord(row);
        }
    }

    static void PutKey(TDataCursor& Cursor, std::vector<std::uint8_t>& Row, std::int32_t Key)
    {
        std::uint8_t bytes[4];
        PutI32(bytes, Key);
        Cursor.RecordFormat().PutField(1, Row, bytes);
    }

    // Gives the row with key From the key To, through a cursor of its own.
    void MoveKey(std::int32_t From, std::int32_t To)
    {
        auto cursor = Open("k");
        std::vector<std::uint8_t> row(cursor->RecordSize());
        cursor->SetToBegin();
        while (cursor->GetNextRecord(row) == ReadOK) {
            std::uint8_t key[4] = {};
            cursor->RecordFormat().GetField(1, row, key);
            if (GetI32(key) != From) continue;
            ASSERT_EQ(cursor->GetCurrentRecord(row, true), ReadOK);
            PutKey(*cursor, row, To);
            cursor->ModifyRecord(row);
            return;
        }
        ADD_FAILURE() << "no row with key " << From;
    }
};

TEST_F(ExportKeyMoveTest, RowsWhoseKeysMoveMeanwhileAreWrittenOnceEach)
{
    auto exporter = Open("k");
    TExportSettings settings;
    settings.FileName = FFolder.File("k.csv");
    bool moved = false;
    // Called between lines, after the first batch was read: the export
    // stands past key 10240 then.
    settings.OnProgress = [&](int) {
        if (moved) return;
        moved = true;
        MoveKey(20000, 5);    // from ahead of the export to behind it
        MoveKey(100, 29995);  // from behind it to ahead of it
    };
    EXPECT_EQ(exporter->ExportTable(settings), static_cast<std::uint32_t>(Rows));
    ASSERT_TRUE(moved);

    const std::vector<std::uint8_t> bytes = testing::ReadWholeFile(settings.FileName);
    std::string text(bytes.begin(), bytes.end());
    std::map<std::string, int> seen;
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(Rows));
    for (const std::string& line : lines) ++seen[line.substr(line.find(',') + 1)];
    for (int i = 1; i <= Rows; ++i)
        EXPECT_EQ(seen["\"n" + std::to_string(i) + "\""], 1) << "n" << i;
    // The row passed over comes last, as it is now; the one met again keeps
    // the values it was written with.
    EXPECT_EQ(lines.back(), "5,\"n2000\"");
    EXPECT_EQ(lines[9], "100,\"n10\"");
    EXPECT_EQ(Check("k").first, 0) << Check("k").second;
}

}  // namespace
}  // namespace cairn::test
