// Hand-damaged header fields that slot and block arithmetic rely on, driven
// through the calls a real reader and writer make, in their order, without
// asking for the header checks: each ends in an engine error, never a crash.

#include <gtest/gtest.h>

#include <limits>

#include "db/engine/blob/BlobFile.h"
#include "db/engine/blob/BlobValue.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/LogTable.h"
#include "db/engine/data/LogTableFile.h"
#include "db/engine/file/FileTestSupport.h"

namespace cairn::testing {
namespace {

constexpr std::int32_t IntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t IntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::size_t Field3 = 512 + 2 * 768;  // Host's definition in the data file

class DamagedHeaderTest : public ::testing::Test {
protected:
    // The log table with a BLOB field: three rows, each with a value.
    void SetUp() override
    {
        TDataFile data(Engine, &Table);
        test::CreateAndOpenPicturesTable(Engine, Table, Base, data);
        TBlobFile blob(Engine, &Table, data.BlobBlockSize());
        blob.SetFileName(Base + ".blb");
        blob.CreateFile();
        blob.InitializeBuffers();
        TRecordFormat format(Engine, "pictures", data.FieldDefinitions(), data.RecordLength(), 0);
        for (int row = 0; row < 3; ++row) {
            TBlobReference value;
            ASSERT_TRUE(WriteBlobValue(blob, nullptr, value, std::vector<std::uint8_t>(700, 7), row + 1, 0));
            test::InsertRow(data, format, [&](std::vector<std::uint8_t>& record) {
                std::uint8_t reference[8];
                PutI32(reference, value.FirstBlock);
                PutI32(reference + 4, value.Signature);
                format.PutField(7, record, reference);
                format.PutBlobSignature(7, record, value.Signature);
            });
        }
        data.FlushBuffers();
        data.WriteHeader(false);
        blob.FlushBuffers();
        blob.WriteHeader(true);
        blob.CloseFile();
        data.CloseFile();
    }

    // Opens, reads every slot and the BLOB values, then inserts a row and
    // writes a value, as a cursor would; returns the first engine error.
    std::uint16_t ReadAndWrite()
    {
        return ErrorCodeOf([this] {
            TDataFile data(Engine, &Table);
            data.SetFileName(Base + ".dat");
            data.OpenFile();
            TRecordFormat format(Engine, "pictures", data.FieldDefinitions(), data.RecordLength(), 0);
            TBlobFile blob(Engine, &Table, data.BlobBlockSize());
            blob.SetFileName(Base + ".blb");
            blob.OpenFile();
            for (std::int32_t number = 1; number <= data.IOBlocksUsed(); ++number) {
                TBufferRef slot;
                ASSERT_TRUE(data.ReadRecordSlot(nullptr, number, TBufferedFile::DirectionForward, slot));
                std::vector<std::uint8_t> reference(4), value;
                format.GetField(7, slot->Data(), reference);
                const TBlobReference blobReference{GetI32(reference.data()), format.GetBlobSignature(7, slot->Data())};
                ReadBlobValue(blob, nullptr, blobReference, 0, value);
            }
            test::InsertRow(data, format, [&](std::vector<std::uint8_t>& record) {
                format.PutField(3, record, test::Bytes("host"));
            });
            TBlobReference fresh;
            WriteBlobValue(blob, nullptr, fresh, std::vector<std::uint8_t>(100, 1), 9, 0);
            data.FlushBuffers();
            blob.FlushBuffers();
        });
    }

    TTempFolder Folder;
    std::string Base = Folder.File("pictures");
    TDataEngine Engine;
    TTestTable Table;
};

TEST_F(DamagedHeaderTest, EveryDamagedFieldEndsInAnEngineError)
{
    enum TWidth { U16,
                  I32 };
    struct TDamage {
        const char* Name;
        const char* Extension;
        std::size_t Offset;
        TWidth Width;
        std::int32_t Value;
        std::uint16_t Code;
    };
    const TDamage damages[] = {
        {"RecordLength 0", ".dat", 45, U16, 0, 8961},
        {"RecordLength 3", ".dat", 45, U16, 3, 8961},
        {"NextEndingRecord 0", ".dat", 29, I32, 0, 8961},
        {"NextEndingRecord INT_MIN", ".dat", 29, I32, IntMin, 8961},
        {"RecordCount INT_MAX", ".dat", 41, I32, IntMax, 8961},
        {"CHAR(65535) wrapping its size to 0", ".dat", Field3 + 166, I32, 65535, 8961},
        {"WIDECHAR(32768) wrapping its size to 1", ".dat", Field3 + 165, I32, 32 | (32768 << 8), 8961},
        {"NextEndingBlock 0", ".blb", 29, I32, 0, 8961},
        {"NextEndingBlock INT_MIN", ".blb", 29, I32, IntMin, 8961},
    };
    for (const TDamage& damage : damages) {
        SetUp();
        std::vector<std::uint8_t> bytes = ReadWholeFile(Base + damage.Extension);
        if (damage.Width == U16) PutU16(bytes.data() + damage.Offset, static_cast<std::uint16_t>(damage.Value));
        else PutI32(bytes.data() + damage.Offset, damage.Value);
        // The wrapped sizes: the stored DataSize is what the 16-bit sum gives.
        if (damage.Offset == Field3 + 166) PutU16(bytes.data() + Field3 + 169, 0);
        if (damage.Offset == Field3 + 165) PutU16(bytes.data() + Field3 + 169, 1);
        WriteWholeFile(Base + damage.Extension, bytes);
        EXPECT_EQ(ReadAndWrite(), damage.Code) << damage.Name;
    }
}

}  // namespace
}  // namespace cairn::testing
