// The BLOB file itself: its header on disk, opening, emptying, the header
// checks and repairs, the inspect fields, and encipherment.

#include <gtest/gtest.h>

#include <cstring>

#include "BlobFixture.h"
#include "db/engine/core/SignatureDigest.h"
#include "db/engine/blob/BlobInspect.h"
#include "db/engine/data/TableCipher.h"

namespace cairn::test {
namespace {

using testing::ErrorCodeOf;

// Compares the 512-byte header as raw bytes on disk with the fields an open file holds in memory,
// and follows how creating, writing, clearing and repairing change the two. Tests that alter bytes
// close the file first and open it again afterwards, because an open file works from its own copy
// of the header. Create has already written the header once, which is why stamps start at 1. The
// fixture's Engine and Cipher settings decide how the next Create or Open treats the signature and
// the encipherment.
TEST_F(BlobFileTest, NewFileIsItsHeaderAndReopensWithIt)
{
    Create()->CloseFile();
    const std::vector<std::uint8_t> bytes = Bytes();
    ASSERT_EQ(bytes.size(), 512u);
    const std::uint8_t* p = bytes.data();
    EXPECT_EQ(GetU32(p + 0), 1u);  // UpdateStamp after the forced write
    EXPECT_EQ(GetU32(p + 4), 0u);
    EXPECT_EQ(p[8], 6);
    EXPECT_EQ(0, std::memcmp(p + 9, testing::DefaultSignatureDigest.data(), 16));
    EXPECT_EQ(GetI32(p + 25), 0);  // NextFreeBlock
    EXPECT_EQ(GetI32(p + 29), 1);  // NextEndingBlock
    EXPECT_EQ(p[33], 1);           // IsDirty as it was when written
    EXPECT_TRUE(std::all_of(p + 34, p + 512, [](std::uint8_t b) { return b == 0; }));

    auto file = Open();
    EXPECT_EQ(file->GetHeader().UpdateStamp, 1u);
    EXPECT_EQ(file->GetHeader().NextEndingBlock, 1);
    // Opening drops the flag although its byte on disk is 1, so the unforced write below finds
    // nothing to do and returns false.
    EXPECT_FALSE(file->GetHeader().IsDirty);
    EXPECT_EQ(file->IOBlocksUsed(), 0);
    EXPECT_EQ(file->BufferSize(), 494u);
    EXPECT_FALSE(file->WriteHeader(false));
    EXPECT_NO_THROW(file->CheckHeader());
}

TEST_F(BlobFileTest, StampMovesOnEveryWriteAndOthersSeeIt)
{
    auto writer = Create();
    auto reader = Open();
    writer->UpdateHeaderStamp();
    EXPECT_TRUE(writer->WriteHeader(false));
    // Creation left the stamp at 1; the explicit update and the write together bring it to 3.
    EXPECT_EQ(writer->GetHeader().UpdateStamp, 3u);
    // The reader still holds stamp 1. Finding another on disk, it takes over the new header, so a
    // second call sees no difference.
    EXPECT_TRUE(reader->CheckForChanges());
    EXPECT_EQ(reader->GetHeader().UpdateStamp, 3u);
    EXPECT_FALSE(reader->CheckForChanges());
}

TEST_F(BlobFileTest, OpenRefusesForeignOrDamagedHeaders)
{
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint8_t byte;
        std::int32_t blockSize;
        std::uint16_t code;
    };
    // The last two cases touch only the update stamp, so it is the block size passed to Open that
    // is refused.
    const Case cases[] = {
        {"earlier version", 8, 5, BlockSize, CAIRN_OLDVERSION},
        {"unknown version", 8, 7, BlockSize, CAIRN_BADSIGNATURE},
        {"foreign signature", 9, 0xAB, BlockSize, CAIRN_BADSIGNATURE},
        {"block size below 64", 0, 1, 32, CAIRN_HEADERCORRUPT},
        {"block size above 65536", 0, 1, 65537, CAIRN_HEADERCORRUPT},
    };
    for (const Case& c : cases) {
        Create()->CloseFile();
        std::vector<std::uint8_t> bytes = Bytes();
        bytes[c.offset] = c.byte;
        testing::WriteWholeFile(Path, bytes);
        EXPECT_EQ(ErrorCodeOf([&] { Open(c.blockSize); }), c.code) << c.what;
    }
    testing::WriteWholeFile(Path, std::vector<std::uint8_t>(100, 0));
    EXPECT_EQ(ErrorCodeOf([&] { Open(); }), CAIRN_READERR) << "header cut short";
    // Creating with too small a block size has its own code, unlike opening with one.
    EXPECT_EQ(ErrorCodeOf([&] { Create(63); }), CAIRN_BLOBLIMIT);
}

TEST_F(BlobFileTest, AcceptsTheDefaultSignatureUnderAnotherEngineSignature)
{
    Create()->CloseFile();
    Engine.SetSignature("OtherTable");
    EXPECT_EQ(Open()->GetHeader().NextEndingBlock, 1);
}

TEST_F(BlobFileTest, ClearHeaderLeavesAnEmptyFile)
{
    auto file = Create();
    Write(*file, Pattern(1000), 1);
    Flush(*file);
    // The file is cut to its header at once, but the header stays dirty in memory, so it still has
    // to be written.
    file->ClearHeader();
    EXPECT_EQ(Bytes().size(), 512u);
    EXPECT_EQ(file->GetHeader().UpdateStamp, 0u);
    EXPECT_EQ(file->GetHeader().NextEndingBlock, 1);
    EXPECT_EQ(file->GetHeader().NextFreeBlock, 0);
    EXPECT_TRUE(file->GetHeader().IsDirty);
    // The next value starts the file again at block 1.
    EXPECT_EQ(Write(*file, Pattern(10), 2).FirstBlock, 1);
}

TEST_F(BlobFileTest, CheckHeaderRaisesForAFreeChainHeadOutsideTheFile)
{
    auto file = Create();
    Write(*file, Pattern(1000), 1);  // blocks 1 to 3
    Flush(*file);
    file->CloseFile();
    // Three blocks put NextEndingBlock at 4, so a head from 0 to 3 is in range; -1 and 4 are the
    // nearest values outside it.
    for (std::int32_t head : {-1, 4}) {
        Patch(0, 25, head);
        EXPECT_EQ(ErrorCodeOf([&] { Open()->CheckHeader(); }), CAIRN_HEADERCORRUPT) << head;
    }
    // Block 3 belongs to the value and still passes: CheckHeader tests the range of the head, not
    // whether that block is free.
    Patch(0, 25, 3);
    file = Open();
    EXPECT_NO_THROW(file->CheckHeader());
    EXPECT_EQ(file->GetHeader().NextFreeBlock, 3);
}

TEST_F(BlobFileTest, RepairHeaderReportsThenFixesEachFinding)
{
    auto file = Create();
    Write(*file, Pattern(1000), 1);
    Flush(*file);
    file->CloseFile();
    Patch(0, 25, 9);  // free chain head beyond the file
    Patch(0, 29, 7);  // six blocks counted, three present
    std::vector<std::uint8_t> bytes = Bytes();
    bytes.resize(bytes.size() + 10);  // a partial block at the end
    testing::WriteWholeFile(Path, bytes);

    file = Open();
    std::vector<std::string> log;
    const auto collect = [&log](const std::string& m) { log.push_back(m); };
    // True asks for a report only; the result is false because there were findings.
    EXPECT_FALSE(file->RepairHeader(true, collect));
    EXPECT_EQ(log, (std::vector<std::string>{"BLOB blocks not aligned on even block size boundaries",
                                             "Physical BLOB block count not correct",
                                             "Invalid free BLOB block pointer in header"}));
    EXPECT_EQ(Bytes(), bytes) << "verifying changes nothing";
    EXPECT_EQ(file->GetHeader().NextEndingBlock, 7);

    log.clear();
    // Still false, since the result tells what was found, not what remains. The count follows from
    // the file size: 2058 bytes less the header hold 3 whole blocks and 10 bytes over, so the tail
    // is cut and NextEndingBlock becomes 4.
    EXPECT_FALSE(file->RepairHeader(false, collect));
    EXPECT_EQ(log, (std::vector<std::string>{"BLOB blocks not aligned on even block size boundaries, error fixed",
                                             "Physical BLOB block count not correct, error fixed",
                                             "Invalid free BLOB block pointer in header, error fixed"}));
    EXPECT_EQ(Bytes().size(), 512u + 3 * 512);
    EXPECT_EQ(file->GetHeader().NextEndingBlock, 4);
    EXPECT_EQ(file->GetHeader().NextFreeBlock, 0);
    // The repair changed the header only in memory and left it dirty; this write puts it on disk.
    EXPECT_TRUE(file->WriteHeader(false));
    EXPECT_NO_THROW(file->CheckHeader());
    EXPECT_TRUE(file->RepairHeader(true, collect));
    EXPECT_EQ(Read(*file, {1, 1}), Pattern(1000)) << "the value survives the repair";
}

TEST_F(BlobFileTest, InspectNamesEveryHeaderField)
{
    auto file = Create();
    // The fields come from memory, so IsDirty is 0 here while the byte on disk is 1. The 478 bytes
    // are what 34 bytes of fields leave of 512.
    const std::vector<TInspectField> expected = {
        {"UpdateStamp", "1"},
        {"EmptySpace1", "0"},
        {"VersionNum", "6"},
        {"FileSignature", "fe1b892c7efbf176b1ef072eb969bbae"},
        {"NextFreeBlock", "0"},
        {"NextEndingBlock", "1"},
        {"IsDirty", "0"},
        {"EmptySpace", "478 bytes, all zero"},
    };
    EXPECT_EQ(BlobHeaderFields(file->GetHeader()), expected);
}

TEST_F(BlobFileTest, EncipheredFileHidesHeaderAndBlocksAndReadsBack)
{
    const TTableCipher cipher("s3cret");
    // The fixture keeps only the address, so the cipher must outlive the files that use it;
    // declared before file, it is destroyed after it.
    Cipher = &cipher;
    auto file = Create();
    const std::vector<std::uint8_t> value(1000, 'A');
    const TBlobReference reference = Write(*file, value, 5);
    Flush(*file);
    file->CloseFile();

    const std::vector<std::uint8_t> bytes = Bytes();
    ASSERT_EQ(bytes.size(), 512u + 3 * 512);
    EXPECT_NE(bytes[8], 6) << "the header is enciphered";
    EXPECT_NE(GetI32(bytes.data() + BlockOffset(1) + 14), 1000) << "so are the block headers";
    // Unenciphered, the value would show as runs of up to 494 equal bytes, so a run of 16 is
    // enough to reveal it.
    EXPECT_EQ(std::search_n(bytes.begin(), bytes.end(), 16, 'A'), bytes.end()) << "and the data bytes";

    EXPECT_EQ(Read(*Open(), reference), value);
    Cipher = nullptr;
    EXPECT_EQ(ErrorCodeOf([&] { Open(); }), CAIRN_BADSIGNATURE) << "without the cipher the header is not valid";
}

}  // namespace
}  // namespace cairn::test
