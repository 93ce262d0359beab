// Header checks and repairs of the data file, and enciphered tables.

#include <gtest/gtest.h>

#include <cstring>

#include "LogTable.h"
#include "LogTableFile.h"
#include "db/engine/core/DataEngine.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DataFile.h"
#include "db/engine/data/FieldValidation.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/file/FileTestSupport.h"

namespace cairn {
namespace {

using testing::ErrorCodeOf;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

// Tests build a sound table with Create, change its bytes on the disk while no file object has it
// open, then look at it through Open and Findings. Open does not call CheckHeader, so a damaged
// table can be opened and each test decides when to check it.
class DataFileRepairTest : public ::testing::Test {
protected:
    void SetUp() override { Table.FExclusive = true; }

    // The log table with two rows whose Host is "example".
    void Create(const char* password = nullptr)
    {
        test::CreateTableFile(Engine, Table, Path, test::LogTableFields(), password);
        // An enciphered table needs its password again on each opening, also right after it was
        // created.
        auto file = Open(password ? std::vector<std::string>{password} : std::vector<std::string>{});
        TRecordFormat format(Engine, "harrowmark", file->FieldDefinitions(), file->RecordLength(), 0);
        for (int i = 0; i < 2; ++i)
            test::InsertRow(*file, format, [&](std::vector<std::uint8_t>& row) { format.PutField(3, row, test::Bytes("example")); });
        // The tests read and patch the raw bytes, so both the rows and the header that counts them
        // have to be on the disk before the file is closed.
        file->FlushBuffers();
        file->WriteHeader(false);
        file->CloseFile();
    }

    std::unique_ptr<TDataFile> Open(const std::vector<std::string>& passwords = {})
    {
        auto file = std::make_unique<TDataFile>(Engine, &Table);
        file->SetFileName(Path);
        // Passwords must be added before OpenFile, which fails with 10498 when none of them fits.
        for (const auto& p : passwords) file->AddPassword(p);
        file->OpenFile();
        return file;
    }

    // Collects the messages of RepairHeader in the order they are reported. With `verifyOnly` the
    // file stays as it is; without it findings are repaired where possible, and the messages end
    // in how that went. `result` receives true when nothing was found.
    std::vector<std::string> Findings(TDataFile& file, bool verifyOnly, bool* result = nullptr)
    {
        std::vector<std::string> messages;
        const bool clean = file.RepairHeader(verifyOnly, [&](const std::string& m) { messages.push_back(m); });
        if (result) *result = clean;
        return messages;
    }

    // Rewrites field `position` (from 1) of the file on disk.
    void PatchField(std::size_t position, const std::function<void(TFieldDefinition&)>& change)
    {
        std::vector<std::uint8_t> bytes = ReadWholeFile(Path);
        // Definitions follow the 512-byte header at 768 bytes each, so position 3 starts at 512 +
        // 768 * 2 = 2048. Position 0 would wrap around. The bytes are decoded as they lie on the
        // disk, so this works on plain tables only.
        auto area = std::span<std::uint8_t, FieldDefinitionSize>(bytes.data() + 512 + 768 * (position - 1), 768);
        TFieldDefinition field = DecodeFieldDefinition(area);
        change(field);
        EncodeFieldDefinition(field, area);
        WriteWholeFile(Path, bytes);
    }

    // Has to stay ahead of Path, whose initializer uses it; members are also destroyed in reverse,
    // so the folder outlives the engine and the table.
    testing::TTempFolder Folder;
    std::string Path = Folder.File("harrowmark.dat");
    TDataEngine Engine;
    testing::TTestTable Table;
};

TEST_F(DataFileRepairTest, PartialSlotAtTheEndIsFoundAndCut)
{
    Create();
    std::vector<std::uint8_t> bytes = ReadWholeFile(Path);
    // 512 for the header and 6 * 768 for the definitions make 5120; the two slots are 104 bytes
    // each.
    ASSERT_EQ(bytes.size(), 5120u + 208);
    bytes.resize(bytes.size() + 10, 0x55);
    WriteWholeFile(Path, bytes);

    auto file = Open();
    // What a writer killed in the middle of an insert leaves: the table
    // still opens, and the next insert writes over the tail.
    EXPECT_EQ(ErrorCodeOf([&] { file->CheckHeader(); }), 0);
    // Starts as true, so that the false expected below can only come from the repair.
    bool clean = true;
    EXPECT_EQ(Findings(*file, true, &clean),
              std::vector<std::string>{"Physical records not aligned on even record size boundaries"});
    EXPECT_FALSE(clean);
    EXPECT_EQ(ReadWholeFile(Path).size(), 5338u);  // verifying changes nothing
    EXPECT_EQ(Findings(*file, false),
              std::vector<std::string>{"Physical records not aligned on even record size boundaries, error fixed"});
    // The cut reaches the file during the repair itself, before the header is written: 5338 less
    // the 10 stray bytes.
    EXPECT_EQ(ReadWholeFile(Path).size(), 5328u);
    file->WriteHeader(true);
    file->WriteFieldDefinitions();
    EXPECT_TRUE(Findings(*file, true, &clean).empty());
    EXPECT_TRUE(clean);
    EXPECT_EQ(ErrorCodeOf([&] { file->CheckHeader(); }), 0);
}

TEST_F(DataFileRepairTest, FileShorterThanItsHeaderSaysIsCorrupt)
{
    Create();
    std::vector<std::uint8_t> bytes = ReadWholeFile(Path);
    // Takes off exactly one slot, so the size is still aligned. What is wrong is that the header
    // counts two slots where the file holds one.
    bytes.resize(bytes.size() - 104);
    WriteWholeFile(Path, bytes);
    auto file = Open();
    EXPECT_EQ(ErrorCodeOf([&] { file->CheckHeader(); }), 8961);
}

TEST_F(DataFileRepairTest, EveryFieldFindingIsReportedAndRepaired)
{
    Create();
    PatchField(1, [](TFieldDefinition& f) { f.FieldName = ""; });
    // Two faults in one field, to show that a bad name does not hide the bad offset.
    PatchField(2, [](TFieldDefinition& f) { f.FieldName = "9x"; f.Offset = 31; });
    PatchField(3, [](TFieldDefinition& f) { f.FieldNum = 9; });
    // Differs from field 3, "Host", only in case, which still counts as a duplicate.
    PatchField(4, [](TFieldDefinition& f) { f.FieldName = "HOST"; });
    PatchField(5, [](TFieldDefinition& f) { f.Length = 7; });
    PatchField(6, [](TFieldDefinition& f) { f.Default = "abc"; f.Decimals = 2; });
    std::vector<std::uint8_t> bytes = ReadWholeFile(Path);
    // Offsets in the header as the codec lays them out: 25 is the head of the free chain, 29 the
    // next ending record, 45 the record length and 49 the low byte of the BLOB field count.
    PutI32(bytes.data() + 25, 3);   // free chain head beyond the two slots
    PutI32(bytes.data() + 29, 9);   // slot count
    PutU16(bytes.data() + 45, 96);  // record length
    bytes[49] = 1;                  // BLOB field count
    WriteWholeFile(Path, bytes);

    // The record length is wrong, so the header must be repaired before slots are read.
    auto file = Open();
    EXPECT_EQ(ErrorCodeOf([&] { file->CheckHeader(); }), 8961);
    // Findings come field by field in position order, then those about the whole table. Verifying
    // renames nothing, so the third message still says 9x.
    const std::vector<std::string> expected = {
        "Invalid field name (blank) for field # 1 in table header",
        "Invalid field name (first character) for field 9x in table header",
        "Invalid field offset for field 9x in table header",
        "Invalid field number for field Host in table header",
        "Invalid field name (duplicate) for field HOST in table header",
        "Invalid field length for field MsRoundTripTime in table header",
        "Invalid default value for field BytesReceived in table header",
        "Invalid field decimals for field BytesReceived in table header",
        "Invalid physical record length in table header",
        "Physical record count not correct",
        "Invalid next free record pointer",
        "Invalid BLOB field count in table header",
    };
    EXPECT_EQ(Findings(*file, true), expected);
    const std::vector<std::string> repaired = Findings(*file, false);
    // The messages are indexed below, so a shorter list has to stop the test here.
    ASSERT_EQ(repaired.size(), expected.size());
    EXPECT_EQ(repaired[0], expected[0] + ", error fixed");
    // The name is mended before the offset is looked at, so this message already carries the new
    // name.
    EXPECT_EQ(repaired[2], "Invalid field offset for field _9x in table header, error fixed");
    file->WriteHeader(true);
    file->WriteFieldDefinitions();
    file->CloseFile();

    // A new file object, so that the checks see what was written to the disk and not what the
    // repairing object holds in memory.
    auto again = Open();
    EXPECT_EQ(Findings(*again, true), std::vector<std::string>{});
    EXPECT_EQ(ErrorCodeOf([&] { again->CheckHeader(); }), 0);
    // A blank name is replaced by one made from the position, a leading digit gets an underscore
    // before it, and a duplicate gets an underscore and its position, here 4.
    EXPECT_EQ(again->GetFieldDefinitionByPos(1)->FieldName, "Repaired_Fld1");
    EXPECT_EQ(again->GetFieldDefinitionByPos(2)->FieldName, "_9x");
    EXPECT_EQ(again->GetFieldDefinitionByPos(4)->FieldName, "_4HOST");
    // The text "abc" does not suit this field, so the repair empties the default.
    EXPECT_EQ(again->GetFieldDefinitionByPos(6)->Default, "");
    EXPECT_EQ(again->RecordLength(), 104);
    // The count of 9 is corrected from the file size: (5328 - 5120) / 104 = 2.
    EXPECT_EQ(again->IOBlocksUsed(), 2);
}

TEST_F(DataFileRepairTest, UnfixableFindingsSaySo)
{
    Create();
    // Too long can be cut to the limit of 512, but a length of 0 or an unknown type gives the
    // repair nothing to work from.
    PatchField(3, [](TFieldDefinition& f) { f.Length = 600; });
    PatchField(4, [](TFieldDefinition& f) { f.Length = 0; });
    PatchField(5, [](TFieldDefinition& f) { f.DataType = 0; });
    auto file = Open();
    const std::vector<std::string> repaired = Findings(*file, false);
    // Looks for single messages instead of comparing the whole list, since one changed length
    // brings offset findings for other fields with it.
    auto has = [&](const std::string& m) { return std::find(repaired.begin(), repaired.end(), m) != repaired.end(); };
    EXPECT_TRUE(has("Invalid field length for field Host in table header (600), error fixed"));
    EXPECT_TRUE(has("Invalid field length for field FromIpAddress in table header (0), error cannot be fixed"));
    EXPECT_TRUE(has("Invalid field data type (Unknown) for field MsRoundTripTime in table header, error cannot be fixed"));
    // The longer Host field moves every later field.
    EXPECT_TRUE(has("Invalid field offset for field FromIpAddress in table header, error fixed"));
    EXPECT_EQ(file->GetFieldDefinitionByPos(3)->Length, 512);
}

TEST_F(DataFileRepairTest, UnknownLocaleIsItsOwnError)
{
    Create();
    std::vector<std::uint8_t> bytes = ReadWholeFile(Path);
    // Offset 189 holds the locale identifier. The rest of the header is sound, so the error must
    // be the locale's own and not the 8961 of a corrupt header.
    PutI32(bytes.data() + 189, 424242);
    WriteWholeFile(Path, bytes);
    auto file = Open();
    EXPECT_EQ(ErrorCodeOf([&] { file->CheckHeader(); }), 15878);
}

TEST_F(DataFileRepairTest, EncipheredTableNeedsItsPassword)
{
    Create("s3cret");
    const std::vector<std::uint8_t> bytes = ReadWholeFile(Path);
    TMd5Digest digest;
    // The header keeps the encryption flag at 172 and the 16 digest bytes right after it; the
    // header itself is not enciphered, so both can be read here.
    std::copy_n(bytes.begin() + 173, 16, digest.begin());
    EXPECT_EQ(bytes[172], 1);
    // Computed outside the engine, so tables stay readable across builds.
    EXPECT_EQ(digest, (TMd5Digest{0xE0, 0xF8, 0x8B, 0xCA, 0xB6, 0xF9, 0x57, 0x6B, 0x3F, 0x67, 0x4B, 0x94, 0x1C, 0x5E,
                                  0x7C, 0xF1}));
    // Undoing the encipherment must give the plain MD5 of the password, which ties the fixed bytes
    // above to the way the digest is made.
    TTableCipher("s3cret").Decipher(digest);
    EXPECT_EQ(digest, Md5(std::string_view("s3cret")));
    // Neither the definitions nor the slots are readable on disk.
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), std::begin("Timestamp"), std::end("Timestamp") - 1), bytes.end());
    // The end is moved back by one to leave out the literal's closing zero; with it, the search
    // could miss text that is there but followed by another byte.
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), std::begin("example"), std::end("example") - 1), bytes.end());

    EXPECT_EQ(ErrorCodeOf([&] { Open(); }), 10498);
    // Passwords that do not fit give the same error as no password at all, and a difference in
    // case is enough for that.
    EXPECT_EQ(ErrorCodeOf([&] { Open({"S3cret", "other"}); }), 10498);
    // A wrong password ahead of the right one does no harm: each one added is tried.
    auto file = Open({"other", "s3cret"});
    EXPECT_EQ(file->GetFieldDefinitionByPos(2)->FieldName, "Timestamp");
    TBufferRef slot;
    ASSERT_TRUE(file->ReadRecordSlot(nullptr, 2, TBufferedFile::DirectionForward, slot));
    EXPECT_EQ(slot.As<TRecord>().ID(), 2);
    // The Host text starts at byte 40 of the deciphered slot. The string is built up to the first
    // zero byte, so the comparison also needs the text to end there.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot->Data().data() + 40)), "example");
    slot.Release();
    file->CloseFile();

    TDataFile asked(Engine, &Table);
    asked.SetFileName(Path);
    std::vector<std::string> offers = {"guess", "s3cret"};
    int requests = 0;
    // Stands in for a user who is asked for a password. Returning false gives up, and it also
    // keeps the index inside `offers` should the engine go on asking.
    asked.SetPasswordRequest([&](std::string& password) {
        if (requests == static_cast<int>(offers.size())) return false;
        password = offers[static_cast<std::size_t>(requests++)];
        return true;
    });
    asked.OpenFile();
    // The wrong first answer leads to a second request, and the right one lets the opening finish
    // without an error.
    EXPECT_EQ(requests, 2);
}

}  // namespace
}  // namespace cairn
