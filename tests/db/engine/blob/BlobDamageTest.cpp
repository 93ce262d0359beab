// Damaged BLOB files and values, and values the file cannot take: each gets
// the engine's error code, never a crash, and leaves the stored values alone.

#include <gtest/gtest.h>

#include <functional>

#include "BlobFixture.h"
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
    const struct { const char* what; std::function<void()> action; } cases[] = {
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
