// The data file on disk: creation, opening, header and definitions, slots.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "LogTable.h"
#include "LogTableFile.h"
#include "db/engine/core/DataEngine.h"
#include "db/engine/core/SignatureDigest.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DataFile.h"
#include "db/engine/data/FieldValidation.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/file/FileRegistry.h"
#include "db/engine/file/FileTestSupport.h"
#include "platform/files/FaultInjectingFileSystem.h"

namespace cairn {
namespace {

using testing::ErrorCodeOf;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

// Drives TDataFile against a real file in a temporary folder and compares the result with the raw
// bytes on disk. A test creates the log table, opens it, appends rows through AppendRows and then
// reads the file back whole, or patches bytes at known offsets and expects a certain error code.
// The offsets assume the six-field table: a header of 5120 bytes, then slots of 104 bytes, slot n
// at 5120 + (n - 1) * 104. The opens in one test share the fixture's engine and table, and the
// clock is fixed so that stored dates can be compared exactly.
constexpr TDateTime Noon = 41297.5;  // 2013-01-23 12:00

class DataFileTest : public ::testing::Test {
protected:
    void CreateLogTable(bool withStatus = false)
    {
        test::CreateTableFile(Engine, Table, Path, test::LogTableFields(withStatus));
    }

    // Exclusive unless a test says otherwise: those that need two opens at once clear the flag
    // after creating the table and before the first Open.
    void SetUp() override { Table.FExclusive = true; }

    // The table must have been created first. A password has to be added before OpenFile, which
    // refuses an enciphered header when no key was given.
    std::unique_ptr<TDataFile> Open(const char* password = nullptr)
    {
        auto file = std::make_unique<TDataFile>(Engine, &Table);
        file->SetFileName(Path);
        file->SetNowSource([] { return Noon; });
        if (password != nullptr) file->AddPassword(password);
        file->OpenFile();
        return file;
    }

    // Appends n log rows and flushes them.
    void AppendRows(TDataFile& file, int n)
    {
        // Built from the definitions and record length of the open file, so the rows fit its
        // slots. The format has a clock of its own, apart from the one set in Open.
        TRecordFormat format(Engine, "harrowmark", file.FieldDefinitions(), file.RecordLength(), 0);
        format.SetNowSource([] { return Noon; });
        for (int i = 0; i < n; ++i)
            test::InsertRow(file, format, [&](std::vector<std::uint8_t>& row) { format.PutField(3, row, test::Bytes("example")); });
        // Slots go out before the header, so the counters on disk do not run ahead of the rows
        // they count.
        file.FlushBuffers();
        file.WriteHeader(false);
    }

    testing::TTempFolder Folder;
    std::string Path = Folder.File("harrowmark.dat");
    // Declared before Engine and so destroyed after it: the engine's file registry may be handed
    // this file system and must not outlive it.
    harrowmark::platform::TFaultInjectingFileSystem Faults{harrowmark::platform::SystemFileSystem()};
    TDataEngine Engine;
    testing::TTestTable Table;
};

TEST_F(DataFileTest, LogTableLayoutOnDisk)
{
    // The sizes are a 512-byte header and 768 bytes for each definition: 512 + 6 * 768 = 5120 and
    // 512 + 8 * 768 = 6656. Fields start at 25, behind the slot's own bytes. The sixth ends at 98,
    // where the seventh starts in the longer table, and 98 rounded up to whole 8 bytes gives 104.
    struct Case {
        bool withStatus;
        std::size_t size;
        std::uint16_t length;
        std::vector<std::uint16_t> offsets;
    } cases[] = {
        {false, 5120, 104, {25, 30, 39, 71, 88, 93}},
        {true, 6656, 128, {25, 30, 39, 71, 88, 93, 98, 110}},
    };
    for (const auto& c : cases) {
        CreateLogTable(c.withStatus);
        const std::vector<std::uint8_t> bytes = ReadWholeFile(Path);
        ASSERT_EQ(bytes.size(), c.size);
        const std::uint8_t* p = bytes.data();
        EXPECT_EQ(GetU32(p + 0), 1u);  // UpdateStamp after the forced write
        EXPECT_EQ(p[8], 6);
        EXPECT_EQ(0, std::memcmp(p + 9, testing::DefaultSignatureDigest.data(), 16));
        // The ending record is one past the last slot, so an empty table holds 1 and not 0, which
        // opening refuses.
        EXPECT_EQ(GetI32(p + 29), 1);
        EXPECT_EQ(GetU16(p + 45), c.length);
        EXPECT_EQ(GetU16(p + 47), c.offsets.size());
        EXPECT_EQ(GetU16(p + 49), 0);
        EXPECT_EQ(GetI32(p + 51), 512);
        EXPECT_EQ(GetI32(p + 59), 4096);
        // The date is stored 693594 days lower than the TDateTime: 41297.5 - 693594 = -652296.5.
        // LastUpdated gives Noon back.
        EXPECT_EQ(GetDouble(p + 63), -652296.5);
        EXPECT_EQ(GetU16(p + 193), 1);
        for (std::size_t i = 0; i < c.offsets.size(); ++i) {
            EXPECT_EQ(GetU16(p + 512 + 768 * i), i + 1);
            EXPECT_EQ(GetU16(p + 512 + 768 * i + 172), c.offsets[i]) << i;
        }
        EXPECT_EQ(p[512 + 768 + 379], 'C');  // Timestamp's default text
    }
}

TEST_F(DataFileTest, OpensAndLooksUpFields)
{
    CreateLogTable();
    auto file = Open();
    EXPECT_EQ(file->FieldCount(), 6);
    EXPECT_EQ(file->HeaderSize(), 5120);
    EXPECT_EQ(file->IOBlocksUsed(), 0);
    EXPECT_EQ(file->LastUpdated(), Noon);
    // Names are matched without regard to case, and an unknown name gives field number 0.
    EXPECT_EQ(file->GetFieldDefinitionByName("HOST")->Offset, 39);
    EXPECT_EQ(file->GetFieldNumber("recordid"), RecordIDFieldNum);
    EXPECT_EQ(file->GetFieldNumber("RecordHash"), RecordHashFieldNum);
    EXPECT_EQ(file->GetFieldNumber("nothing"), 0);
    // Negative positions reach the slot's own fields: -1 is the record identifier at offset 5, -2
    // the 16-byte hash. Position 7 is past the six fields and gives null.
    EXPECT_EQ(file->GetFieldDefinitionByPos(-1)->Offset, 5);
    EXPECT_EQ(file->GetFieldDefinitionByPos(-2)->DataSize, 16);
    EXPECT_EQ(file->GetFieldDefinitionByPos(7), nullptr);
    EXPECT_EQ(file->GetFieldDefinitionByNumber(4)->FieldPos, 4);

    TFieldDefinition renamed = *file->GetFieldDefinitionByPos(3);
    renamed.FieldName = "Target";
    renamed.DataType = TypeInteger;  // never changed in place
    renamed.Default = "localhost";
    ASSERT_TRUE(file->UpdateFieldDefinitionByPos(3, renamed));
    // Returns whether anything was written, so the second call, with no change since the first,
    // returns false.
    EXPECT_TRUE(file->WriteFieldDefinitions());
    EXPECT_FALSE(file->WriteFieldDefinitions());
    file->CloseFile();
    auto again = Open();
    EXPECT_EQ(again->GetFieldDefinitionByPos(3)->FieldName, "Target");
    EXPECT_EQ(again->GetFieldDefinitionByPos(3)->DataType, TypeChar);
    EXPECT_EQ(again->GetFieldDefinitionByPos(3)->Default, "localhost");
}

TEST_F(DataFileTest, RefusesForeignAndOtherVersions)
{
    CreateLogTable();
    const std::vector<std::uint8_t> good = ReadWholeFile(Path);
    // One byte is changed per case. Versions below 6 give 12035; a newer version or a foreign
    // signature gives 12036. Offset 48 is the high byte of the field count, so 6 becomes 0x0406 =
    // 1030, over the limit of 1024.
    struct Case {
        std::size_t offset;
        std::uint8_t value;
        std::uint16_t code;
    } cases[] = {
        {8, 5, 12035}, {8, 0, 12035}, {8, 7, 12036}, {9, 0x00, 12036}, {48, 0x04, 8961},  // 1030 fields
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bad = good;
        bad[c.offset] = c.value;
        WriteWholeFile(Path, bad);
        EXPECT_EQ(ErrorCodeOf([&] { Open(); }), c.code) << c.offset << " " << int(c.value);
    }
    std::remove(Path.c_str());
    EXPECT_EQ(ErrorCodeOf([&] { Open(); }), 11010);
}

TEST_F(DataFileTest, RecordsReachTheFileByteForByte)
{
    CreateLogTable();
    auto file = Open();
    AppendRows(*file, 2);
    EXPECT_EQ(file->RecordCount(), 2);
    EXPECT_EQ(file->GetLastRecordID(), 2);
    EXPECT_EQ(file->GetLastAutoIncID(), 2);
    file->CloseFile();

    const std::vector<std::uint8_t> bytes = ReadWholeFile(Path);
    ASSERT_EQ(bytes.size(), 5120u + 2 * 104);
    // Creation left the stamp at 1, and the single header write in AppendRows moved it to 2.
    // Opening and closing do not count.
    EXPECT_EQ(GetU32(bytes.data()), 2u);
    EXPECT_EQ(GetI32(bytes.data() + 29), 3);
    const std::uint8_t* slot2 = bytes.data() + 5120 + 104;
    // A slot holds its status at 0, the free chain link at 1, the record identifier at 5 and the
    // hash at 9. Each field from 25 on has a leading byte, 1 here because a value is present, so
    // the first value is at 26.
    EXPECT_EQ(slot2[0], 0);
    EXPECT_EQ(GetI32(slot2 + 5), 2);
    EXPECT_EQ(slot2[25], 1);
    EXPECT_EQ(GetI32(slot2 + 26), 2);
    // A timestamp field counts milliseconds: (41297.5 + 693594) * 86400000 = 63494625600000.
    EXPECT_EQ(GetDouble(slot2 + 31), 63494625600000.0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot2 + 40)), "example");
    // The hash covers the 79 bytes from 25 to the slot's end at 104. Status, link and identifier
    // are left out, so changing them does not alter it.
    EXPECT_EQ(0, std::memcmp(slot2 + 9, Md5(std::span<const std::uint8_t>(slot2 + 25, 79)).data(), 16));
}

TEST_F(DataFileTest, FreeChainIsLastInFirstOut)
{
    CreateLogTable();
    auto file = Open();
    AppendRows(*file, 10);
    // Each freed slot becomes the head and links to the one before: 4 links to 0, the end of the
    // chain, then 7 links to 4 and the header names 7.
    for (const std::int32_t number : {4, 7}) {
        TBufferRef slot;
        ASSERT_TRUE(file->ReadRecordSlot(nullptr, number, TBufferedFile::DirectionNone, slot));
        file->FreeRecordSlot(slot.As<TRecord>());
    }
    file->FlushBuffers();
    file->WriteHeader(false);
    const std::vector<std::uint8_t> bytes = ReadWholeFile(Path);
    EXPECT_EQ(GetI32(bytes.data() + 25), 7);
    EXPECT_EQ(bytes[5120 + 6 * 104], 1);
    EXPECT_EQ(GetI32(bytes.data() + 5120 + 6 * 104 + 1), 4);
    EXPECT_EQ(GetI32(bytes.data() + 5120 + 3 * 104 + 1), 0);

    std::vector<std::int32_t> taken;
    for (int i = 0; i < 3; ++i) {
        TBufferRef slot;
        ASSERT_TRUE(file->AllocateRecordSlot(nullptr, slot));
        taken.push_back(slot->Number());
        EXPECT_EQ(slot.As<TRecord>().OriginalNumber(), slot->Number());
        slot.As<TRecord>().SetStatus(RecordActive);
    }
    // The chain is used up first, 7 and then 4; only then is the file extended with slot 11, one
    // past the ten rows.
    EXPECT_EQ(taken, (std::vector<std::int32_t>{7, 4, 11}));
    EXPECT_EQ(file->GetNextFreeRecordNumber(), 12);
    // Slots are numbered from 1, so 0 is refused rather than read as a place inside the header.
    EXPECT_EQ(ErrorCodeOf([&] {
                  TBufferRef slot;
                  file->ReadRecordSlot(nullptr, 0, TBufferedFile::DirectionNone, slot);
              }),
              8962);
}

TEST_F(DataFileTest, FreeChainLeadingToALiveRecordIsCorruption)
{
    // A flush writes slots before the header, so a crash between the two can
    // leave the header's chain (or a slot's link) pointing at a live record.
    struct Case {
        const char* name;
        std::int32_t head;
        std::int32_t freed;
        std::int32_t link;
    } cases[] = {
        {"header names a live slot", 3, 0, 0},
        {"freed slot links to a live slot", 5, 5, 2},
    };
    for (const auto& c : cases) {
        CreateLogTable();
        auto file = Open();
        AppendRows(*file, 6);
        file->CloseFile();
        std::vector<std::uint8_t> bytes = ReadWholeFile(Path);
        PutI32(bytes.data() + 25, c.head);
        // With freed set, that slot is turned into a free one whose link names a live record.
        // Otherwise only the header's head is wrong.
        if (c.freed != 0) {
            const std::size_t slot = 5120 + static_cast<std::size_t>(c.freed - 1) * 104;
            bytes[slot] = RecordFree;
            PutI32(bytes.data() + slot + 1, c.link);
        }
        WriteWholeFile(Path, bytes);
        file = Open();
        // In the second case slot 5 really is free and is handed out. That moves the head to 2, a
        // live record, and the next allocation must fail.
        if (c.freed != 0) {
            TBufferRef first;
            ASSERT_TRUE(file->AllocateRecordSlot(nullptr, first)) << c.name;
            EXPECT_EQ(first->Number(), c.freed) << c.name;
        }
        const std::int32_t headBefore = file->GetNextFreeRecordNumber();
        EXPECT_EQ(ErrorCodeOf([&] {
                      TBufferRef slot;
                      file->AllocateRecordSlot(nullptr, slot);
                  }),
                  8962)
            << c.name;
        // A refused allocation must leave the head in place and, as read below, the live record
        // untouched.
        EXPECT_EQ(file->GetNextFreeRecordNumber(), headBefore) << c.name;
        TBufferRef live;
        ASSERT_TRUE(file->ReadRecordSlot(nullptr, c.freed != 0 ? c.link : c.head, TBufferedFile::DirectionNone, live));
        EXPECT_EQ(live.As<TRecord>().Status(), RecordActive) << c.name;
        live.Release();
        file->CloseFile();
    }
}

TEST_F(DataFileTest, EncipheredFlagWithoutAKeyIsRefused)
{
    TDataFile file(Engine, &Table);
    file.SetFileName(Path);
    file.CreateFile();
    // The eighth argument asks for an enciphered table. Without a key it is refused before the
    // flag is taken over, so the file can still be finished as a plain one.
    EXPECT_EQ(ErrorCodeOf([&] { file.UpdateHeader(0, 1, 0, 512, 4096, "", TMd5Digest{}, true, 0); }), 10498);
    EXPECT_FALSE(file.Encrypted());
    file.SetFieldDefinitions(test::LogTableFields());
    file.WriteHeader(true);
    file.WriteFieldDefinitions();
    file.CloseFile();
    // A header that says enciphered while no key was ever given: nothing is
    // read or written as plain text.
    std::vector<std::uint8_t> bytes = ReadWholeFile(Path);
    // Byte 172 is the header's enciphered flag.
    bytes[172] = 1;
    WriteWholeFile(Path, bytes);
    TDataFile reader(Engine, &Table);
    reader.SetFileName(Path);
    EXPECT_EQ(ErrorCodeOf([&] { reader.OpenFile(); }), 10498);
}

TEST_F(DataFileTest, CountersAndTheRecordLimit)
{
    CreateLogTable();
    auto file = Open();
    // The counters wrap at the largest 32-bit value to 1, not to 0 or a negative number.
    file->SetLastRecordID(2147483647);
    EXPECT_EQ(file->GetNextRecordID(), 1);
    EXPECT_TRUE(file->Header().IsDirty);
    file->WriteHeader(false);
    file->SetLastRecordID(1);
    EXPECT_FALSE(file->Header().IsDirty);  // an unchanged value leaves the header clean
    file->SetLastBlobSignature(2147483647);
    EXPECT_EQ(file->GetNextBlobSignature(), 1);

    // Two rows fill the table exactly; the third is refused.
    Engine.FMaximumNumRecords = 2;
    AppendRows(*file, 2);
    EXPECT_EQ(ErrorCodeOf([&] { AppendRows(*file, 1); }), 9479);
    Engine.FMaximumNumRecords = 100;
    Engine.FMaximumFileSize = 5120 + 2 * 104 - 1;  // the file is already past it
    EXPECT_EQ(ErrorCodeOf([&] { AppendRows(*file, 1); }), 9479);
    // The limit is compared with the size before the insert: at 5328 bytes the file is not past
    // it, so one more row goes in and takes it to 5432.
    Engine.FMaximumFileSize = 5120 + 2 * 104;
    EXPECT_EQ(ErrorCodeOf([&] { AppendRows(*file, 1); }), 0);
}

// The limits of a table's definitions: 1024 fields, 128 of them BLOBs, and a
// record of at most 65534 bytes once rounded up to whole 8 bytes. A refused
// set leaves the definitions as they were.
TEST_F(DataFileTest, FieldDefinitionsStopAtTheTableLimits)
{
    // A field takes one byte more than its data, behind the 25 bytes of the slot. 25 + 1 + 65502 =
    // 65528 is already whole; one byte more rounds to 65536, which would wrap to 0 in the 16-bit
    // record length.
    struct Case {
        const char* what;
        std::uint16_t fields, blobs, size, code, length;
    } cases[] = {
        {"1024 fields", 1024, 0, 1, 0, 2080},  // 25 + 1024 * 2, rounded
        {"1025 fields", 1025, 0, 1, CAIRN_FLDLIMIT, 0},
        {"128 BLOB fields", 128, 128, 8, 0, 1184},  // 25 + 128 * 9, rounded
        {"129 BLOB fields", 129, 129, 8, CAIRN_BLOBLIMIT, 0},
        {"a record of 65528 bytes", 1, 0, 65502, 0, 65528},
        {"one byte more rounds to 65536", 1, 0, 65503, CAIRN_RECTOOBIG, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TFieldDefinition> fields;
        for (std::uint16_t n = 1; n <= c.fields; ++n) {
            TFieldDefinition field = test::MakeField(n, "f" + std::to_string(n), n <= c.blobs ? TypeBlob : TypeChar);
            field.DataSize = c.size;
            fields.push_back(field);
        }
        TDataFile file(Engine, &Table);
        // Valid definitions come first, so that a refused set has something to leave intact: six
        // fields, no BLOBs and the old record length.
        file.SetFieldDefinitions(test::LogTableFields());
        const std::uint16_t before = file.RecordLength();
        EXPECT_EQ(ErrorCodeOf([&] { file.SetFieldDefinitions(fields); }), c.code);
        EXPECT_EQ(file.FieldCount(), c.code == 0 ? c.fields : 6);
        EXPECT_EQ(file.BlobFieldCount(), c.code == 0 ? c.blobs : 0);
        EXPECT_EQ(file.RecordLength(), c.code == 0 ? c.length : before);
        EXPECT_EQ(file.FieldDefinitions().size(), c.code == 0 ? c.fields : 6u);
    }
}

TEST_F(DataFileTest, ClearHeaderEmptiesTheTable)
{
    CreateLogTable();
    auto file = Open();
    AppendRows(*file, 3);
    file->ClearHeader();
    file->WriteHeader(true);
    EXPECT_EQ(ReadWholeFile(Path).size(), 5120u);
    // The stamp starts over as well: the forced write takes it from 0 to 1.
    EXPECT_EQ(file->Header().UpdateStamp, 1u);
    EXPECT_EQ(file->GetNextFreeRecordNumber(), 1);
    EXPECT_EQ(file->GetLastAutoIncID(), 0);
    EXPECT_EQ(file->RecordCount(), 0);
}

TEST_F(DataFileTest, ChangesByAnotherOpenAreSeen)
{
    CreateLogTable();
    Table.FExclusive = false;
    auto reader = Open();
    auto writer = Open();
    EXPECT_FALSE(reader->CheckForChanges());
    writer->UpdateHeaderStamp();
    writer->WriteHeader(false);
    // The reader finds the change by the stamp the writer moved on disk. Taking over the new
    // header must not mark it dirty, or the reader would write it back.
    EXPECT_TRUE(reader->CheckForChanges());
    EXPECT_FALSE(reader->Header().IsDirty);
}

TEST_F(DataFileTest, AReReadHeaderCannotChangeTheSlotLayoutOfAnOpenFile)
{
    CreateLogTable();
    auto reader = Open();
    AppendRows(*reader, 2);
    // Record length, field count and ending record in turn. The ending record is a 32-bit value,
    // the other two are 16-bit.
    for (const auto& [offset, value] : {std::pair{45, 3}, std::pair{47, 7}, std::pair{29, 0}}) {
        std::vector<std::uint8_t> bytes = ReadWholeFile(Path);
        const std::vector<std::uint8_t> intact = bytes;
        if (offset == 29) PutI32(bytes.data() + offset, value);
        else PutU16(bytes.data() + offset, static_cast<std::uint16_t>(value));
        WriteWholeFile(Path, bytes);
        // The stamp on disk is the one the reader already knows, so the layout is checked even
        // when no change is announced. The values in memory must stay, as slot positions are
        // worked out from them.
        EXPECT_EQ(ErrorCodeOf([&] { reader->CheckForChanges(); }), 8961) << offset;
        EXPECT_EQ(reader->RecordLength(), 104);
        EXPECT_EQ(reader->FieldCount(), 6);
        EXPECT_EQ(reader->IOBlocksUsed(), 2);
        // Restored so that the next round damages one value only.
        WriteWholeFile(Path, intact);
    }
}

TEST_F(DataFileTest, ByteRangeLocksConflictBetweenOpens)
{
    CreateLogTable();
    Table.FExclusive = false;
    auto first = Open();
    auto second = Open();
    ASSERT_TRUE(first->LockRecord(5));
    EXPECT_FALSE(second->LockRecord(5));
    EXPECT_TRUE(second->LockRecord(6));
    EXPECT_FALSE(second->LockTable());  // the table range covers every record byte
    // Semaphores have a range of their own: this one is granted while the first open still holds
    // record 5.
    EXPECT_TRUE(second->LockSemaphore(1));
    EXPECT_FALSE(first->LockSemaphore(1));
    EXPECT_TRUE(first->UnlockRecord(5));
    EXPECT_TRUE(second->UnlockRecord(6));
    // Granted only now that both record locks are gone. From here the table lock keeps the first
    // open from any record, even one nobody locked.
    EXPECT_TRUE(second->LockTable());
    EXPECT_FALSE(first->LockRecord(1));
    EXPECT_TRUE(second->UnlockTable());
    EXPECT_TRUE(second->UnlockSemaphore(1));
}

// A stamp that moved in memory but never reached the disk could later equal
// the one another process writes, and hide that process's change.
TEST_F(DataFileTest, AHeaderWriteThatFailsGivesItsStampBack)
{
    // Set before the table is created and opened, so that the file's writes pass through the fault
    // injector.
    Engine.Service<TFileRegistry>().SetFileSystem(Faults);
    CreateLogTable();
    auto file = Open();
    const std::int32_t stamp = file->LastUpdateStamp();
    Faults.FailNextWrite(ENOSPC);
    EXPECT_NE(ErrorCodeOf([&] { file->WriteHeader(true); }), 0);
    EXPECT_EQ(file->LastUpdateStamp(), stamp);
    file->WriteHeader(true);
    // Exactly one step on, in memory and on disk: the failed attempt has not used up a stamp.
    EXPECT_EQ(file->LastUpdateStamp(), stamp + 1);
    EXPECT_EQ(GetU32(ReadWholeFile(Path).data()), static_cast<std::uint32_t>(stamp + 1));
}

}  // namespace
}  // namespace cairn
