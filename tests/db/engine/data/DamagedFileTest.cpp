// Damaged data files: each known damage to the header is refused with its
// own error, and whatever the bytes, opening, checking and reading a table
// ends in an engine error or a conversion error, never a crash.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <set>
#include <vector>

#include "LogTable.h"
#include "LogTableFile.h"
#include "db/engine/data/DataFile.h"
#include "db/engine/data/LiteralText.h"
#include "db/engine/file/FileTestSupport.h"

namespace cairn {
namespace {

// Everything a reader does with a table it did not write.
void ReadEverything(TDataEngine& engine, testing::TTestTable& table, const std::string& path)
{
    // A fresh file object for each call, so that nothing read from one damaged image is carried
    // into the next. An exception that leaves the function destroys it on the way out.
    TDataFile file(engine, &table);
    file.SetFileName(path);
    file.OpenFile();
    try {
        file.CheckHeader();
    } catch (const ECairnEngineError&) {
    }
    // Runs in verify mode, even after the header check has refused the file: the swallowed error
    // above lets the later steps meet the same damage.
    file.RepairHeader(true, [](const std::string&) {});
    const TRecordFormat format(engine, "t", file.FieldDefinitions(), file.RecordLength(), file.LocaleID());
    std::vector<std::uint8_t> value(1024);
    // The slot count comes from the damaged header and may be huge; the cap of 50 keeps a round
    // short, while the good table has only 5 rows.
    for (std::int32_t number = 1; number <= std::min(file.IOBlocksUsed(), 50); ++number) {
        TBufferRef slot;
        file.ReadRecordSlot(nullptr, number, TBufferedFile::DirectionForward, slot);
        // Works on a copy, so the buffer can be released before the field and record checks, which
        // may throw.
        const std::vector<std::uint8_t> record(slot->Data().begin(), slot->Data().end());
        slot.Release();
        for (const TFieldDefinition& field : format.Fields()) format.GetField(field.FieldNum, record, value);
        format.CalcRecordHash(record);
        // A record that breaks a rule is an expected result here and must not keep the remaining
        // slots from being read.
        try {
            format.CheckRecordValidity(record);
        } catch (const ECairnEngineError&) {
        }
    }
}

// A data file of the log table's fields holding five rows, and its bytes.
class DamagedDataFile : public ::testing::Test {
protected:
    DamagedDataFile()
    {
        table.FExclusive = true;
        std::vector<TFieldDefinition> fields = test::LogTableFields(true);
        fields[4].Minimum = "0";
        test::CreateTableFile(engine, table, path, fields);
        TDataFile file(engine, &table);
        file.SetFileName(path);
        file.OpenFile();
        TRecordFormat format(engine, "t", file.FieldDefinitions(), file.RecordLength(), 0);
        for (int i = 0; i < 5; ++i)
            test::InsertRow(file, format, [&](std::vector<std::uint8_t>& row) { format.PutField(3, row, test::Bytes("example")); });
        file.FlushBuffers();
        file.WriteHeader(false);
        file.CloseFile();
        good = testing::ReadWholeFile(path);
    }

    // The error opening and checking the file's header ends in, 0 for none.
    std::uint16_t OpenAndCheckError()
    {
        TDataFile file(engine, &table);
        file.SetFileName(path);
        return testing::ErrorCodeOf([&] {
            file.OpenFile();
            file.CheckHeader();
        });
    }

    testing::TTempFolder folder;
    TDataEngine engine;
    testing::TTestTable table;
    const std::string path = folder.File("harrowmark.dat");
    std::vector<std::uint8_t> good;
};

// Each field damaged where the header keeps it, with the error it is refused with.
TEST_F(DamagedDataFile, EachDamageToTheHeaderIsRefusedWithItsError)
{
    const struct {
        const char* Name;
        std::size_t At;
        std::vector<std::uint8_t> Bytes;
        std::uint16_t Expected;
    } cases[] = {
        {"format version older than the engine's", 8, {5}, 12035},
        {"format version newer than the engine's", 8, {7}, 12036},
        {"signature of another engine", 9, {0x00, 0x11, 0x22}, 12036},
        {"no ending record", 29, {0, 0, 0, 0}, 8961},
        {"more record slots than the file holds", 29, {0x40, 0x42, 0x0F, 0x00}, 8961},
        {"a free record past the last slot", 25, {100, 0, 0, 0}, 8961},
        {"record length short of the record's own fields", 45, {0, 0}, 8961},
        {"more fields than a table may have", 47, {0xFF, 0xFF}, 8961},
        {"locale the engine does not know", 189, {0x39, 0x30, 0, 0}, 15878},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::uint8_t> bad = good;
        std::copy(c.Bytes.begin(), c.Bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.At));
        testing::WriteWholeFile(path, bad);
        EXPECT_EQ(OpenAndCheckError(), c.Expected);
    }
    testing::WriteWholeFile(path, good);
    EXPECT_EQ(OpenAndCheckError(), 0) << "the undamaged file";
}

TEST_F(DamagedDataFile, RandomByteDamageNeverCrashes)
{
    std::mt19937 random(20131);
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> bad = good;
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; ++i) {
            // Mostly the header and definitions, where the layout comes from.
            const std::size_t limit = random() % 4 == 0 ? bad.size() : 512 + 768 * 8;
            bad[random() % limit] = static_cast<std::uint8_t>(random());
        }
        if (round % 10 == 0) bad.resize(random() % bad.size());
        testing::WriteWholeFile(path, bad);
        try {
            ReadEverything(engine, table, path);
        } catch (const ECairnEngineError& e) {
            // Damage, or a file cut short of what its header counts.
            EXPECT_TRUE(std::set<std::uint16_t>({8961, 8962, 9217, 12035, 12036, 15878}).contains(e.ErrorCode()))
                << "round " << round << ": " << e.what();
            ++refused;
        } catch (const EConvertError&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace cairn
