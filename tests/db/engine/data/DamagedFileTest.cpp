// Damaged data files: whatever the bytes, opening, checking and reading a
// table ends in an engine error or a conversion error, never a crash.

#include <gtest/gtest.h>

#include <random>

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

TEST(DamagedDataFile, RandomByteDamageNeverCrashes)
{
    testing::TTempFolder folder;
    TDataEngine engine;
    testing::TTestTable table;
    table.FExclusive = true;
    const std::string path = folder.File("harrowmark.dat");
    std::vector<TFieldDefinition> fields = test::LogTableFields(true);
    // Gives one field a lower limit, so that there is a limit text to be damaged and to be checked
    // against the records.
    fields[4].Minimum = "0";
    test::CreateTableFile(engine, table, path, fields);
    {
        TDataFile file(engine, &table);
        file.SetFileName(path);
        file.OpenFile();
        TRecordFormat format(engine, "t", file.FieldDefinitions(), file.RecordLength(), 0);
        for (int i = 0; i < 5; ++i)
            test::InsertRow(file, format, [&](std::vector<std::uint8_t>& row) { format.PutField(3, row, test::Bytes("example")); });
        file.FlushBuffers();
        file.WriteHeader(false);
        file.CloseFile();
    }
    // Each round damages a new copy of this image, so damage does not pile up from one round to
    // the next.
    const std::vector<std::uint8_t> good = testing::ReadWholeFile(path);
    // With a fixed seed, and a generator whose output the C++ standard lays down, a failing round
    // comes back on the next run.
    std::mt19937 random(20131);
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> bad = good;
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; ++i) {
            // Mostly the header and definitions, where the layout comes from.
            const std::size_t limit = random() % 4 == 0 ? bad.size() : 512 + 768 * 8;
            // The first 6656 bytes are the 512 of the header and room for eight definitions of
            // 768. The random byte may equal the old one, so a round can leave the file as it was.
            bad[random() % limit] = static_cast<std::uint8_t>(random());
        }
        // Every tenth round also cuts the file, to anything from nothing at all to one byte less
        // than its length.
        if (round % 10 == 0) bad.resize(random() % bad.size());
        testing::WriteWholeFile(path, bad);
        try {
            ReadEverything(engine, table, path);
        } catch (const ECairnEngineError&) {
            ++refused;
        } catch (const EConvertError&) {
            ++refused;
        }
    }
    // Shows that the damage was really met. An exception of another type is not caught in the loop
    // and fails the test.
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace cairn
