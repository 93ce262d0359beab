// Memory files: chunked growth and truncation, transfers across chunks, and
// the emulated byte-range locks.

#include "FileTestSupport.h"

#include "db/engine/file/MemoryFile.h"

#include <numeric>

namespace cairn::testing {
namespace {

class MemoryFileTest : public ::testing::Test {
protected:
    TDataEngine FEngine;
    TMemoryFile FFile{FEngine, "memory.dat"};
    // Declared after FFile because its initialiser calls CreateNew on it. The tests work on the
    // memory file directly, without the registry.
    std::int32_t FHandle = FFile.CreateNew();
};

TEST_F(MemoryFileTest, GrowsInWholeChunksAndCopiesAcrossTheirBoundaries)
{
    std::vector<std::uint8_t> bytes(70000);
    std::iota(bytes.begin(), bytes.end(), 0);
    // Starting 6 bytes before the first 65536-byte boundary, the write puts 6 bytes in chunk one,
    // 65536 in chunk two and the last 4458 in chunk three.
    FFile.Seek(FHandle, 0, 65530);
    ASSERT_EQ(FFile.Write(FHandle, bytes.data(), bytes.size()), 70000);
    EXPECT_EQ(FFile.FileSize(), 65530 + 70000);
    EXPECT_EQ(FFile.FileBufferSize(), 3u * 65536);
    std::vector<std::uint8_t> back(70010);
    FFile.Seek(FHandle, 0, 65530);
    EXPECT_EQ(FFile.Read(FHandle, back.data(), back.size()), 70000);  // fewer at the end
    back.resize(70000);
    EXPECT_EQ(back, bytes);
    // Starts as 1 so that a read which delivers nothing cannot pass for a zero.
    std::uint8_t gap = 1;
    FFile.Seek(FHandle, 0, 100);
    FFile.Read(FHandle, &gap, 1);
    EXPECT_EQ(gap, 0) << "bytes skipped by a write read as zeros";
}

TEST_F(MemoryFileTest, AZeroLengthWriteSetsTheEndAndFreesChunks)
{
    std::vector<std::uint8_t> bytes(200000, 0xAB);
    FFile.Write(FHandle, bytes.data(), bytes.size());
    // A write of no bytes sets the file's end to the current position. Of the four chunks that
    // 200000 bytes need, only the first remains for 10 bytes.
    FFile.Seek(FHandle, 0, 10);
    EXPECT_EQ(FFile.Write(FHandle, nullptr, 0), 0);
    EXPECT_EQ(FFile.FileSize(), 10);
    EXPECT_EQ(FFile.FileBufferSize(), 65536u);
    // Growing again over the cut part must not bring the old bytes back.
    FFile.Seek(FHandle, 0, 20);
    FFile.Write(FHandle, nullptr, 0);
    std::uint8_t tail[10] = {};
    FFile.Seek(FHandle, 0, 10);
    ASSERT_EQ(FFile.Read(FHandle, tail, 10), 10);
    EXPECT_EQ(std::count(tail, tail + 10, 0), 10);
    FFile.Seek(FHandle, 0, 0);
    FFile.Write(FHandle, nullptr, 0);
    EXPECT_EQ(FFile.FileBufferSize(), 0u);
    // Origin 2 counts from the end. The file is empty by now, so -1 points before byte 0 and the
    // seek reports -1.
    EXPECT_EQ(FFile.Seek(FHandle, 2, -1), -1) << "before the start";
}

TEST_F(MemoryFileTest, EmulatedLocksFollowTheConflictRules)
{
    struct Step {
        bool Lock;
        std::uint64_t Offset, Length;
        bool Expected;
    };
    // Bytes 10-19 held, then ranges tried around it.
    const Step steps[] = {
        {true, 10, 10, true},
        {true, 15, 10, false},
        {true, 10, 1, false},
        {true, 5, 5, true},
        {true, 0, 6, false},
        {true, 20, 1, true},
        {true, 19, 1, false},
        {false, 12, 1, false},
        {false, 10, 10, true},
        {true, 15, 10, false},
        {false, 20, 1, true},
        {true, 15, 10, true},
        {false, 99, 1, false},
    };
    for (const Step& s : steps) {
        // Lock and Unlock take the length before the offset, the reverse of the order in Step.
        const bool result = s.Lock ? FFile.Lock(s.Length, s.Offset) : FFile.Unlock(s.Length, s.Offset);
        EXPECT_EQ(result, s.Expected) << (s.Lock ? "lock " : "unlock ") << s.Offset << "+" << s.Length;
    }
}

TEST_F(MemoryFileTest, LocksAtTheTopOfTheOffsetRangeDoNotWrapAround)
{
    // Ten bytes remain from here to the largest offset. Adding the length of 100 would wrap to 90,
    // making the range appear to cover the file's start, and the last lock at offset 0 would then
    // be refused.
    const std::uint64_t top = ~std::uint64_t{0} - 9;
    EXPECT_TRUE(FFile.Lock(100, top));
    EXPECT_FALSE(FFile.Lock(10, top + 5));
    EXPECT_TRUE(FFile.Lock(10, 0));
}

}  // namespace
}  // namespace cairn::testing
