// Values as chains of blocks: the layout on disk, rewriting, reclaiming
// blocks, stale references, read-ahead and compression.

#include <gtest/gtest.h>

#include <random>

#include "BlobFixture.h"

namespace cairn::test {
namespace {

// The 18-byte header in front of a block's data. In a value's chain the first block carries
// Signature and TotalLength, and the blocks after it hold 0 in both. A free block keeps just its
// Next link, with the other fields 0.
struct TBlockOnDisk {
    std::int32_t Prev, Next;
    std::uint16_t Length;
    std::int32_t Signature, TotalLength;
    bool operator==(const TBlockOnDisk&) const = default;
};

// Lets a failed EXPECT_EQ print the fields by name instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const TBlockOnDisk& b)
{
    return out << "{prev " << b.Prev << ", next " << b.Next << ", length " << b.Length << ", signature "
               << b.Signature << ", total " << b.TotalLength << "}";
}

class BlobValueTest : public BlobFileTest {
protected:
    // Decodes from a snapshot of the file, so a test must Flush and call Bytes() again after a
    // change. Blocks count from 1: block 3 starts at 512 + 2 * 512 = 1536.
    TBlockOnDisk BlockOnDisk(const std::vector<std::uint8_t>& bytes, std::int32_t number)
    {
        const std::uint8_t* p = bytes.data() + BlockOffset(number);
        return {GetI32(p), GetI32(p + 4), GetU16(p + 8), GetI32(p + 10), GetI32(p + 14)};
    }
};

// A 512-byte block has room for 512 - 18 = 494 data bytes, so 1000 splits into 494 + 494 + 12.
TEST_F(BlobValueTest, ThousandBytesTakeThreeBlocksOf494And494And12)
{
    auto file = Create();
    const std::vector<std::uint8_t> value = Pattern(1000);
    const TBlobReference reference = Write(*file, value, 77);
    EXPECT_EQ(reference, (TBlobReference{1, 77}));
    Flush(*file);

    const std::vector<std::uint8_t> bytes = Bytes();
    // The last block takes its full 512 bytes on disk although it holds 12 bytes of data.
    ASSERT_EQ(bytes.size(), 512u + 3 * 512);
    EXPECT_EQ(GetI32(bytes.data() + 29), 4);  // NextEndingBlock
    EXPECT_EQ(BlockOnDisk(bytes, 1), (TBlockOnDisk{0, 2, 494, 77, 1000}));
    EXPECT_EQ(BlockOnDisk(bytes, 2), (TBlockOnDisk{1, 3, 494, 0, 0}));
    EXPECT_EQ(BlockOnDisk(bytes, 3), (TBlockOnDisk{2, 0, 12, 0, 0}));
    // Points at a block's data, past its header: block 1's data starts at 512 + 18 = 530.
    const auto data = [&](std::int32_t block) { return bytes.begin() + static_cast<std::ptrdiff_t>(BlockOffset(block) + 18); };
    EXPECT_TRUE(std::equal(value.begin(), value.begin() + 494, data(1)));
    EXPECT_TRUE(std::equal(value.begin() + 494, value.begin() + 988, data(2)));
    EXPECT_TRUE(std::equal(value.begin() + 988, value.end(), data(3)));
    EXPECT_TRUE(std::all_of(data(3) + 12, data(3) + 494, [](std::uint8_t b) { return b == 0; }));

    // Reading through a newly opened file shows that the value comes from disk and not from
    // buffers of the writer.
    file->CloseFile();
    EXPECT_EQ(Read(*Open(), reference), value);
}

// A rewrite through the current reference stays in its first block and changes the signature, so
// the caller must keep the reference that Write returns.
TEST_F(BlobValueTest, ShorterValueKeepsTheFirstBlockAndFreesTheRestForReuse)
{
    auto file = Create();
    TBlobReference first = Write(*file, Pattern(1000), 77);
    first = Write(*file, Pattern(300, 9), 78, first);
    EXPECT_EQ(first, (TBlobReference{1, 78}));
    Flush(*file);

    std::vector<std::uint8_t> bytes = Bytes();
    EXPECT_EQ(BlockOnDisk(bytes, 1), (TBlockOnDisk{0, 0, 300, 78, 300}));
    // Offset 25 of the file header holds the head of the free chain, 0 when no block is free.
    EXPECT_EQ(GetI32(bytes.data() + 25), 2) << "the leftover blocks head the free chain, in chain order";
    EXPECT_EQ(BlockOnDisk(bytes, 2), (TBlockOnDisk{0, 3, 0, 0, 0}));
    EXPECT_EQ(BlockOnDisk(bytes, 3), (TBlockOnDisk{0, 0, 0, 0, 0}));
    EXPECT_EQ(Read(*file, first), Pattern(300, 9));

    // Another record's 1000 bytes take the two free blocks and append one.
    const TBlobReference second = Write(*file, Pattern(1000, 5), 79);
    Flush(*file);
    bytes = Bytes();
    // The new chain starts at the old head of the free chain, takes 3 next and appends 4, which
    // leaves the free chain empty.
    EXPECT_EQ(second.FirstBlock, 2);
    EXPECT_EQ(bytes.size(), 512u + 4 * 512);
    EXPECT_EQ(GetI32(bytes.data() + 25), 0);
    EXPECT_EQ(BlockOnDisk(bytes, 2), (TBlockOnDisk{0, 3, 494, 79, 1000}));
    EXPECT_EQ(BlockOnDisk(bytes, 3), (TBlockOnDisk{2, 4, 494, 0, 0}));
    EXPECT_EQ(BlockOnDisk(bytes, 4), (TBlockOnDisk{3, 0, 12, 0, 0}));
    EXPECT_EQ(Read(*file, second), Pattern(1000, 5));
    EXPECT_EQ(Read(*file, first), Pattern(300, 9));
}

// 1500 bytes need 3 * 494 + 18, so four blocks. Block 3 belongs to the other value by then, and
// the chain has to step over it from 2 to 4.
TEST_F(BlobValueTest, LongerValueGrowsTheChainItHas)
{
    auto file = Create();
    TBlobReference reference = Write(*file, Pattern(600), 1);    // blocks 1, 2
    const TBlobReference other = Write(*file, Pattern(100), 2);  // block 3
    reference = Write(*file, Pattern(1500, 3), 4, reference);    // 1, 2, then 4 and 5
    Flush(*file);
    const std::vector<std::uint8_t> bytes = Bytes();
    EXPECT_EQ(BlockOnDisk(bytes, 2).Next, 4);
    EXPECT_EQ(BlockOnDisk(bytes, 4), (TBlockOnDisk{2, 5, 494, 0, 0}));
    EXPECT_EQ(BlockOnDisk(bytes, 5), (TBlockOnDisk{4, 0, 18, 0, 0}));
    EXPECT_EQ(Read(*file, reference), Pattern(1500, 3));
    EXPECT_EQ(Read(*file, other), Pattern(100));
}

// An emptied value still owns block 1, which holds its new signature with length 0. Deleting gives
// up that block too and puts it in front of the blocks freed earlier.
TEST_F(BlobValueTest, EmptyingKeepsTheFirstBlockAndDeletingFreesTheChain)
{
    auto file = Create();
    TBlobReference reference = Write(*file, Pattern(1000), 10);
    reference = Write(*file, {}, 11, reference);
    Flush(*file);
    std::vector<std::uint8_t> bytes = Bytes();
    EXPECT_EQ(reference, (TBlobReference{1, 11}));
    EXPECT_EQ(BlockOnDisk(bytes, 1), (TBlockOnDisk{0, 0, 0, 11, 0}));
    EXPECT_EQ(GetI32(bytes.data() + 25), 2);
    EXPECT_TRUE(Read(*file, reference).empty());

    EXPECT_EQ(Write(*file, {}, 12), (TBlobReference{0, 12})) << "an empty new value takes no block";
    EXPECT_EQ(file->IOBlocksUsed(), 3);

    EXPECT_TRUE(FreeBlobValue(*file, &Cursor, reference));
    Flush(*file);
    bytes = Bytes();
    EXPECT_EQ(GetI32(bytes.data() + 25), 1) << "free chain 1 -> 2 -> 3";
    EXPECT_EQ(BlockOnDisk(bytes, 1), (TBlockOnDisk{0, 2, 0, 0, 0}));
    // 1400 bytes are 494 + 494 + 412, exactly the three free blocks.
    EXPECT_EQ(Write(*file, Pattern(1400), 13).FirstBlock, 1);
    EXPECT_EQ(file->IOBlocksUsed(), 3) << "the freed blocks are used again before the file grows";
}

// Both references name the same first block. The signature tells them apart: the block now holds
// 21 while the old reference still says 20.
TEST_F(BlobValueTest, ChainThatMovedOnIsStaleNotCorrupt)
{
    auto file = Create();
    const TBlobReference old = Write(*file, Pattern(1000), 20);
    TBlobReference current = Write(*file, Pattern(700), 21, old);
    // Without a shared first block the reads below would not test the signature comparison.
    ASSERT_EQ(current.FirstBlock, old.FirstBlock);

    // Filled beforehand, so that the empty result shows that a stale read clears the caller's
    // buffer.
    std::vector<std::uint8_t> value{1, 2, 3};
    EXPECT_EQ(ReadBlobValue(*file, &Cursor, old, 0, value), TBlobReadStatus::Stale);
    EXPECT_TRUE(value.empty());
    EXPECT_EQ(Cursor.FReadLocks, 1) << "the cursor took the read lock to detect the change";

    // A stale reference neither frees nor overwrites the value now there.
    EXPECT_TRUE(FreeBlobValue(*file, &Cursor, old));
    // Writing through a stale reference starts a chain of its own, and the 700 bytes under
    // signature 21 stay intact.
    const TBlobReference rewritten = Write(*file, Pattern(50), 22, old);
    EXPECT_NE(rewritten.FirstBlock, old.FirstBlock);
    EXPECT_EQ(Read(*file, current), Pattern(700));
    EXPECT_EQ(Read(*file, rewritten), Pattern(50));
}

// The inner scope ends the first file object before Patch rewrites the file on disk; the damaged
// link is then met by a newly opened file with no earlier buffers.
TEST_F(BlobValueTest, FreeingADamagedChainStopsAtAnotherValuesBlock)
{
    {
        auto file = Create();
        Write(*file, Pattern(1000), 1);  // blocks 1 to 3
        Write(*file, Pattern(10), 2);    // block 4
        Flush(*file);
    }
    // Field offset 4 is Next, so block 3, which ended its chain with 0, now points to block 4.
    Patch(3, 4, 4);  // the first value's last block now leads into the second value
    auto file = Open();
    EXPECT_TRUE(FreeBlobValue(*file, &Cursor, {1, 1}));
    EXPECT_EQ(file->GetHeader().NextFreeBlock, 1);
    EXPECT_EQ(Read(*file, {4, 2}), Pattern(10));
    // Three blocks' worth of data shows how many were freed: with fewer than three free blocks the
    // file would grow past 4, and with block 4 freed as well the last read could fail.
    EXPECT_EQ(Write(*file, Pattern(1400), 3).FirstBlock, 1);
    EXPECT_EQ(file->IOBlocksUsed(), 4) << "blocks 1 to 3 were freed, block 4 was not";
    EXPECT_EQ(Read(*file, {4, 2}), Pattern(10));
}

// The second value fills twenty adjacent blocks. The first is rewritten after it, so its chain
// jumps from block 2 to 23 and its blocks do not lie in one run.
TEST_F(BlobValueTest, ReadAheadTakesTheRestOfAChainInOneRead)
{
    auto file = Create();
    const TBlobReference spread = Write(*file, Pattern(800), 1);             // blocks 1, 2
    const TBlobReference whole = Write(*file, Pattern(20 * 494), 2);         // blocks 3 to 22
    const TBlobReference moved = Write(*file, Pattern(1500, 4), 3, spread);  // 1, 2, then 23, 24
    Flush(*file);
    // 32 buffers exceed the nineteen blocks that follow the first, so the setting does not split
    // that read.
    file->SetReadAheadBuffers(32);
    // Empties the buffers after the flush; otherwise the blocks could be served from memory and
    // the read count would prove nothing.
    file->FreeBuffers();
    const std::int64_t before = file->Reads();
    EXPECT_EQ(Read(*file, whole), Pattern(20 * 494));
    EXPECT_EQ(file->Reads() - before, 2) << "the first block, then the other nineteen";
    file->FreeBuffers();
    EXPECT_EQ(Read(*file, moved), Pattern(1500, 4)) << "a chain with a gap reads right as well";
}

TEST_F(BlobValueTest, CompressedValuesRoundTrip)
{
    std::vector<std::uint8_t> text;
    // The line has 36 characters, so the loop stops at 1821 copies, 65556 bytes of very repetitive
    // text. The noise below is the opposite case, with hardly anything to compress.
    const std::string line = "Harrowmark : 192.0.2.1 (Echo 23ms)\r\n";
    while (text.size() < 65536) text.insert(text.end(), line.begin(), line.end());
    std::vector<std::uint8_t> noise(5000);
    std::mt19937 random(7);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());

    auto file = Create();
    std::int32_t signature = 100;
    for (std::uint8_t level : {1, 6, 9}) {
        for (const auto* value : {&text, &noise}) {
            const TBlobReference reference = Write(*file, *value, ++signature, {}, level);
            TBufferRef first;
            ASSERT_TRUE(file->FetchBlock(&Cursor, reference.FirstBlock, first));
            if (value == &text) {
                // TotalLength in the first block is the stored size after compression, here
                // required to be under a tenth of the text. Noise has no such bound and just has
                // to read back unchanged.
                EXPECT_LT(first.As<TBlock>().TotalLength(), 6554) << int(level);
            }
            // Gives up the hold on the buffer before Read fetches the same block again.
            first.Release();
            EXPECT_EQ(Read(*file, reference, level), *value) << int(level);
        }
    }
    Flush(*file);
    file->CloseFile();
    // The first value written was the text at level 1: it starts at block 1, and ++signature gave
    // it 101.
    EXPECT_EQ(Read(*Open(), {1, 101}, 1), text) << "after reopening";
}

}  // namespace
}  // namespace cairn::test
