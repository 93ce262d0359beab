// Damaged BLOB files and values, and values the file cannot take: each gets
// the engine's error code, never a crash, and leaves the stored values alone.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "BlobFixture.h"
#include "db/engine/blob/BlobCheck.h"
#include "db/engine/blob/BlobCompression.h"

namespace cairn::test {
namespace {

using testing::ErrorCodeOf;

using BlobDamageTest = BlobFileTest;

TEST_F(BlobDamageTest, DamagedCompressedValuesRaiseTheUncompressError)
{
    const std::vector<std::uint8_t> value(3000, 'x');
    const std::vector<std::uint8_t> stored = CompressBlobValue(Engine, value, 6);
    const auto damaged = [&](auto change) {
        std::vector<std::uint8_t> copy = stored;
        change(copy);
        return ErrorCodeOf([&] { DecompressBlobValue(Engine, copy); });
    };
    EXPECT_EQ(damaged([](auto& s) { s.resize(3); }), CAIRN_UNCOMPRESS) << "no room for the length";
    EXPECT_EQ(damaged([](auto& s) { s.resize(s.size() - 3); }), CAIRN_UNCOMPRESS) << "stream cut";
    EXPECT_EQ(damaged([](auto& s) { s[6] ^= 0xFF; }), CAIRN_UNCOMPRESS) << "stream garbled";
    EXPECT_EQ(damaged([](auto& s) { PutU32(s.data(), 2999); }), CAIRN_UNCOMPRESS) << "length too small";
    EXPECT_EQ(damaged([](auto& s) { PutU32(s.data(), 0xFFFFFFFF); }), CAIRN_UNCOMPRESS) << "absurd length";
    EXPECT_EQ(ErrorCodeOf([&] { CompressBlobValue(Engine, value, 10); }), CAIRN_COMPRESS);
}

TEST_F(BlobDamageTest, DamagedChainsRaiseTheEngineErrors)
{
    struct Case {
        const char* what;
        std::int32_t block;
        std::size_t field;  // in the block header
        std::int32_t value;
        std::uint16_t code;
    };
    const Case cases[] = {
        {"next beyond the file", 1, 4, 99, CAIRN_MEMOCORRUPT},
        {"next below 1", 2, 4, -5, CAIRN_MEMOCORRUPT},
        {"chain loops back", 2, 4, 1, CAIRN_MEMOCORRUPT},
        {"chain runs into another value", 2, 4, 4, CAIRN_MEMOCORRUPT},
        {"negative total length", 1, 14, -1, CAIRN_MEMOCORRUPT},
        {"chain ends early", 2, 4, 0, CAIRN_ENDOFBLOB},
        {"total length more than the file holds", 1, 14, 1 << 30, CAIRN_ENDOFBLOB},
    };
    for (const Case& c : cases) {
        {
            auto file = Create();
            Write(*file, Pattern(1000), 1);  // blocks 1 to 3
            Write(*file, Pattern(10), 2);    // block 4
            Flush(*file);
        }
        Patch(c.block, c.field, c.value);
        auto file = Open();
        EXPECT_EQ(ErrorCodeOf([&] { Read(*file, {1, 1}); }), c.code) << c.what;
    }
}

// A block count far beyond the file gives a value's length no room: the
// file's size bounds what a read allocates.
TEST_F(BlobDamageTest, TotalLengthBeyondTheFileIsRefusedWhateverTheBlockCount)
{
    {
        auto file = Create();
        Write(*file, Pattern(1000), 1);
        Flush(*file);
    }
    Patch(0, 29, 0x7FFFFFFF);  // NextEndingBlock
    Patch(1, 14, 2146435072);  // TotalLength of the value
    auto file = Open();
    EXPECT_EQ(ErrorCodeOf([&] { Read(*file, {1, 1}); }), CAIRN_ENDOFBLOB);
}

TEST_F(BlobDamageTest, BlockHeldByAnotherReaderIsCorruption)
{
    auto file = Create();
    const TBlobReference reference = Write(*file, Pattern(1000), 1);
    TBufferRef held;
    ASSERT_TRUE(file->FetchBlock(&Cursor, 2, held));
    EXPECT_EQ(ErrorCodeOf([&] { Read(*file, reference); }), CAIRN_MEMOCORRUPT);
    held.Release();
    EXPECT_EQ(Read(*file, reference), Pattern(1000));
}

TEST_F(BlobDamageTest, TruncatedFileOrBadFreeChainRaiseWithoutCrashing)
{
    {
        auto file = Create();
        Write(*file, Pattern(1000), 1);
        Flush(*file);
    }
    std::vector<std::uint8_t> bytes = Bytes();
    testing::WriteWholeFile(Path, std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 100));
    Table.FExclusive = false;  // an exclusive table takes a short read for blocks still in flight
    EXPECT_EQ(ErrorCodeOf([&] { Read(*Open(), {1, 1}); }), CAIRN_READERR) << "last block cut short";

    testing::WriteWholeFile(Path, bytes);
    Patch(0, 25, 2);  // the free chain leads into the value
    EXPECT_EQ(ErrorCodeOf([&] { Write(*Open(), Pattern(10), 2); }), CAIRN_MEMOCORRUPT);
    Patch(0, 25, 40);  // the free chain leaves the file
    EXPECT_EQ(ErrorCodeOf([&] { Write(*Open(), Pattern(10), 2); }), CAIRN_MEMOCORRUPT);
    EXPECT_EQ(Read(*Open(), {1, 1}), Pattern(1000)) << "the value is untouched";
}

TEST_F(BlobDamageTest, FullFileRaisesTableFull)
{
    Engine.FMaximumFileSize = 512 + 2 * 512;
    auto file = Create();
    EXPECT_EQ(ErrorCodeOf([&] { Write(*file, Pattern(2000), 1); }), CAIRN_TABLEFULL);
}

// Writes that need more blocks than the free chain and the file can give:
// each raises 9479 before a byte changes, so every value reads as before and
// every block is in a value or on the free chain, also after a flush and a
// reopen.
TEST_F(BlobDamageTest, WriteTheFullFileCannotTakeLeavesEveryValueAndBlock)
{
    // Blocks are appended while the file is within the limit: 8 in all.
    Engine.FMaximumFileSize = 512 + 7 * 512;
    auto file = Create();
    std::map<std::int32_t, std::pair<TBlobReference, std::vector<std::uint8_t>>> values;
    values[1] = {Write(*file, Pattern(1000, 1), 1), Pattern(1000, 1)};  // 3 blocks
    values[2] = {Write(*file, Pattern(900, 2), 2), Pattern(900, 2)};    // 2 blocks
    values[3] = {Write(*file, Pattern(400, 3), 3), Pattern(400, 3)};    // 1 block
    Flush(*file);
    const auto check = [&](TBlobFile& f, const char* when) {
        std::vector<TBlobFieldReference> references;
        for (const auto& [record, value] : values) {
            EXPECT_EQ(Read(f, value.first), value.second) << when << ", record " << record;
            references.push_back({record, "Data", value.first});
        }
        EXPECT_EQ(CheckBlobFile(f, references), std::vector<std::string>{}) << when;
    };
    struct TCase {
        const char* Name;
        std::int32_t Record;  // 0: a new value
        std::size_t Size;
    };
    const TCase refused[] = {
        {"rewrite growing past the limit", 1, 6 * DataPerBlock},         // 3 more, 2 to append
        {"new value past the freed blocks", 0, 5 * DataPerBlock},        // 2 free, 2 to append
        {"rewrite growing past the freed blocks", 1, 8 * DataPerBlock},  // 5 more
    };
    std::int32_t signature = 10;
    for (const TCase& c : refused) {
        if (c.Record == 0 && values.count(2) != 0) {
            // From here on the free chain holds value 2's blocks.
            ASSERT_TRUE(FreeBlobValue(*file, &Cursor, values[2].first));
            values.erase(2);
        }
        TBlobReference reference = c.Record == 0 ? TBlobReference{} : values[c.Record].first;
        const std::int32_t used = file->IOBlocksUsed();
        EXPECT_EQ(ErrorCodeOf([&] { Write(*file, Pattern(c.Size, 9), ++signature, reference); }), CAIRN_TABLEFULL)
            << c.Name;
        EXPECT_EQ(file->IOBlocksUsed(), used) << c.Name;
        check(*file, c.Name);
        Flush(*file);
        file = Open();
        check(*file, c.Name);
    }
    // What the free chain and the file can still give is taken.
    values[1] = {Write(*file, Pattern(6 * DataPerBlock, 4), ++signature, values[1].first), Pattern(6 * DataPerBlock, 4)};
    values[4] = {Write(*file, Pattern(DataPerBlock, 5), ++signature), Pattern(DataPerBlock, 5)};
    Flush(*file);
    file = Open();
    check(*file, "after filling the file");
    EXPECT_EQ(file->IOBlocksUsed(), 8);
}

TEST_F(BlobDamageTest, BlockDataBeyondTheBlockRaisesInvalidLength)
{
    auto file = Create();
    TBufferRef ref;
    ASSERT_TRUE(file->AllocateBlock(&Cursor, ref));
    TBlock& block = ref.As<TBlock>();
    std::vector<std::uint8_t> bytes(494, 7);
    block.PutBlockData(0, bytes);
    EXPECT_EQ(block.Length(), 494);
    EXPECT_EQ(block.GetBlockData(490, std::span(bytes).first(4)), 4u);
    const struct {
        const char* what;
        std::function<void()> action;
    } cases[] = {
        {"get more than a block", [&] { std::vector<std::uint8_t> t(495); block.GetBlockData(0, t); }},
        {"get past the end", [&] { block.GetBlockData(490, std::span(bytes).first(5)); }},
        {"put past the end", [&] { block.PutBlockData(1, bytes); }},
        {"truncate at the end", [&] { block.TruncateBlockData(494); }},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorCodeOf(c.action), CAIRN_INVALIDBLOBLEN) << c.what;
    block.TruncateBlockData(100);
    EXPECT_EQ(block.Length(), 100);
    EXPECT_EQ(block.GetBlockData(0, bytes), 100u) << "at most Length bytes";
}

}  // namespace
}  // namespace cairn::test
