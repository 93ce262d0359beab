// The block cache: the append path, read-ahead runs, coalesced writes, victim
// choice, growth, change detection, and short transfers as 9217/9218.

#include "FileTestSupport.h"

#include "db/engine/core/ErrorCodes.h"

#include <cerrno>

namespace cairn::testing {
namespace {

using Kind = harrowmark::platform::TFaultInjectingFileSystem::TTransferKind;
using Transfer = harrowmark::platform::TFaultInjectingFileSystem::TTransfer;
constexpr std::uint8_t kForward = TBufferedFile::DirectionForward;
constexpr std::uint8_t kBackward = TBufferedFile::DirectionBackward;
constexpr std::uint8_t kNone = TBufferedFile::DirectionNone;

// Works on one small file whose blocks can be told apart by their bytes, and compares three views
// of it: the cache through FFile, the log of transfers through FFaults, and the file itself
// through OnDisk. Populate comes first in a test, or again for each case, so that the reads and
// writes counted afterwards belong to the step under test.
class BufferedFileTest : public FileLayerTest {
protected:
    // A file of `Blocks` blocks (block N full of byte N), cache emptied and
    // the transfer log cleared.
    void Populate(std::int32_t Blocks)
    {
        FFile.CreateWithBlocks(FFolder.File("blocks.dat"), Blocks);
        // Without this the blocks just created could be served from memory, and the tests that
        // count reads would see none.
        FFile.FreeBuffers();
        FFaults.ClearTransfers();
    }

    // The returned reference pins the block for as long as it lives. A bare Get(n); drops the pin
    // at the end of the statement, leaving the block cached and most recently used.
    TBufferRef Get(std::int32_t Number, std::uint8_t Direction = kNone, bool ReadAhead = false)
    {
        TBufferRef ref;
        // A false result means the caller must restart, which these callers do not expect; tests
        // that do expect it call GetBuffer themselves.
        EXPECT_TRUE(FFile.GetBuffer(&FCursor, 0, Direction, ReadAhead, Number, ref));
        return ref;
    }

    // Changes block `Number` to `Value` and releases it.
    void Dirty(std::int32_t Number, std::uint8_t Value)
    {
        // The pin ends when the function returns, after SetDirty, so the order of Dirty calls is
        // also the order of release that a shared file's writes follow.
        TBufferRef ref = Get(Number);
        std::fill(ref->Data().begin(), ref->Data().end(), Value);
        ref->SetDirty();
    }

    std::vector<Transfer> Only(Kind K) const
    {
        std::vector<Transfer> selected;
        for (const Transfer& t : FFaults.Transfers()) {
            if (t.Kind == K)
                selected.push_back(t);
        }
        return selected;
    }

    // Reads the file afresh instead of asking the cache, and gives the first byte of the block. A
    // block beyond the end of the file gives 0, so a test should expect a nonzero byte to prove
    // that a block was written.
    std::uint8_t OnDisk(std::int32_t Number) const
    {
        const auto bytes = ReadWholeFile(FFolder.File("blocks.dat"));
        const std::size_t at = static_cast<std::size_t>(FFile.FHeaderSize) + static_cast<std::size_t>(Number - 1) * FFile.FBlockSize;
        return at < bytes.size() ? bytes[at] : 0;
    }

    // Blocks are numbered from 1, right after the header. Offset(N + 1) is therefore also the
    // length of a file with N blocks. The cast comes before the multiplication so that the product
    // is computed in 64 bits.
    std::int64_t Offset(std::int32_t Number) const
    {
        return FFile.FHeaderSize + static_cast<std::int64_t>(Number - 1) * FFile.FBlockSize;
    }

    // The table is declared before the file that keeps its address, so it is built first and
    // destroyed last.
    TTestTable FTable;
    TTestCursor FCursor;
    TTestBlockFile FFile{FEngine, &FTable};
};

TEST_F(BufferedFileTest, AppendingABlockReadsNothingAndTheFileGrowsOnlyWhenFlushed)
{
    Populate(3);
    {
        // One past the last block is a request to append: the buffer starts as zeros and nothing
        // is read. The inner scope releases the pin before the flush.
        TBufferRef block = Get(4);
        EXPECT_EQ(block->Number(), 4);
        EXPECT_EQ(block->Data()[0], 0);
        block->Data()[0] = 0x44;
        block->SetDirty();
    }
    EXPECT_EQ(FFile.IOBlocksUsed(), 4);
    EXPECT_EQ(FFaults.Reads(), 0u);
    EXPECT_EQ(FCursor.FReadLocks, 0);
    // Offset(4) is the length with three blocks, so block 4 counts as used but is still only in
    // memory.
    EXPECT_EQ(ReadWholeFile(FFolder.File("blocks.dat")).size(), static_cast<std::size_t>(Offset(4)));
    EXPECT_TRUE(FFile.FlushBuffers());
    EXPECT_EQ(ReadWholeFile(FFolder.File("blocks.dat")).size(), static_cast<std::size_t>(FFile.FileSize()));
    EXPECT_EQ(OnDisk(4), 0x44);
}

TEST_F(BufferedFileTest, AnAppendedBlockReachesTheFileEvenWhenLeftUntouched)
{
    Populate(2);
    // The block is never marked dirty by the caller; the append itself has to queue it, or the
    // file would stay shorter than its block count says.
    Get(3);
    FFile.FlushBuffers();
    EXPECT_EQ(ReadWholeFile(FFolder.File("blocks.dat")).size(), static_cast<std::size_t>(FFile.FileSize()));
}

TEST_F(BufferedFileTest, ReadAheadReadsARunOfBlocksWithOneRead)
{
    struct Case {
        std::int32_t Number;
        std::uint8_t Direction;
        bool ReadAhead;
        std::int32_t First, Count;  // the one read expected
    };
    // The run length is the smaller of FReadAhead and the blocks from N to the last one, and a
    // backward run ends at N. For block 8 of 10 that is min(4, 3) = 3, so it starts at 8 - 3 + 1 =
    // 6. For block 2 it would be 4 blocks starting at -1, so it is clipped to blocks 1 and 2.
    const Case cases[] = {
        {3, kForward, true, 3, 4}, {6, kBackward, true, 3, 4}, {3, kForward, false, 3, 1}, {3, kNone, true, 3, 1}, {9, kForward, true, 9, 2},  // capped at the blocks from N to the last one,
        {8, kBackward, true, 6, 3},                                                                                                            // in either direction
        {2, kBackward, true, 1, 2},                                                                                                            // never before block 1
    };
    for (const Case& c : cases) {
        Populate(10);
        FFile.FReadAhead = 4;
        TBufferRef block = Get(c.Number, c.Direction, c.ReadAhead);
        EXPECT_EQ(block->Data()[0], c.Number);
        const auto reads = Only(Kind::Read);
        // Stops the test when the count differs, because reads[0] is used next.
        ASSERT_EQ(reads.size(), 1u) << c.Number;
        EXPECT_EQ(reads[0].Offset, static_cast<std::uint64_t>(Offset(c.First))) << c.Number;
        EXPECT_EQ(reads[0].Count, static_cast<std::size_t>(c.Count) * FFile.FBlockSize) << c.Number;
        for (std::int32_t n = c.First; n < c.First + c.Count; ++n)
            EXPECT_EQ(Get(n)->Data()[0], n);
        EXPECT_EQ(FFaults.Reads(), 1u) << "the rest of the run came from the cache";
        EXPECT_EQ(FFile.CacheMisses(), 1);
    }
}

TEST_F(BufferedFileTest, ReadAheadLeavesDirtyAndPinnedBlocksAlone)
{
    Populate(6);
    FFile.FReadAhead = 6;
    Dirty(3, 0x33);
    TBufferRef pinned = Get(4);
    pinned->Data()[0] = 0x44;  // changed but not yet marked: still the caller's
    // Dirty and Get read blocks 3 and 4 themselves; clearing the log leaves only the run.
    FFaults.ClearTransfers();
    Get(1, kForward, true);
    // The single read spans the dirty and pinned blocks as well. Their disk images are discarded
    // rather than copied over the buffers, while block 5 is filled from the run.
    EXPECT_EQ(Only(Kind::Read).size(), 1u);
    EXPECT_EQ(FFile.FindBuffer(3)->Data()[0], 0x33);
    EXPECT_EQ(pinned->Data()[0], 0x44);
    EXPECT_EQ(FFile.FindBuffer(5)->Data()[0], 5);
}

TEST_F(BufferedFileTest, ReadAheadThatFlushesToMakeRoomNeverCachesTheOldImage)
{
    // An exclusive cache of only dirty blocks: the run over blocks 1 to 4 is
    // read before making room for block 1 writes 2 and 3, and block 3's
    // buffer is the one recycled for block 1.
    struct Case {
        std::uint8_t Direction;
        std::int32_t Wanted;
    } cases[] = {{kForward, 1}, {kBackward, 4}};
    for (const auto& c : cases) {
        FTable.FExclusive = true;
        FFile.FMaxBuffersSetting = 3;
        FFile.FReadAhead = 4;
        Populate(8);
        // Comes after the new limit is set and the cache is emptied, so that the cache starts out
        // with three buffers.
        FFile.InitializeBuffers();
        // The order 3, 7, 2 makes block 3 the least recently used, hence the one recycled once the
        // flush has made it clean.
        Dirty(3, 0x33);
        Dirty(7, 0x77);
        Dirty(2, 0x22);
        Get(c.Wanted, c.Direction, true);
        for (const std::int32_t number : {2, 3}) {
            // The marks are the block number times 0x11, so 2 gives 0x22 and 3 gives 0x33. Seeing
            // a plain 2 or 3 would mean that the image read before the flush had been cached over
            // the newer bytes.
            EXPECT_EQ(Get(number)->Data()[0], number * 0x11) << "block " << number;
            EXPECT_EQ(OnDisk(number), number * 0x11) << "block " << number;
        }
        FFile.FlushBuffers();
        FFile.FreeBuffers();
    }
}

TEST_F(BufferedFileTest, ConsecutiveDirtyBlocksAreWrittenWithOneWriteEach)
{
    struct Case {
        bool Exclusive;
        std::vector<std::int32_t> ReleaseOrder;
        std::vector<std::vector<std::int32_t>> Writes;
    };
    // Blocks share a write only if each follows the one before it in the queue. Releasing 9, 4, 5,
    // 3 on a shared file thus joins 4 and 5, but 3 comes after 5 and needs a write of its own.
    const Case cases[] = {
        {false, {3, 4, 5, 9}, {{3, 4, 5}, {9}}},
        // An exclusive file writes in block order whatever the release order.
        {true, {9, 4, 3, 5}, {{3, 4, 5}, {9}}},
        // A shared file writes in the order of release.
        {false, {9, 4, 5, 3}, {{9}, {4, 5}, {3}}},
    };
    for (const Case& c : cases) {
        FTable.FExclusive = c.Exclusive;
        Populate(10);
        for (const std::int32_t n : c.ReleaseOrder)
            Dirty(n, static_cast<std::uint8_t>(0x80 + n));
        // Dirtying the blocks read them first, and both the log and the flag must describe the
        // flush alone.
        FFaults.ClearTransfers();
        FTable.FWrittenTo = false;
        EXPECT_TRUE(FFile.FlushBuffers());
        const auto writes = Only(Kind::Write);
        ASSERT_EQ(writes.size(), c.Writes.size());
        for (std::size_t i = 0; i < writes.size(); ++i) {
            EXPECT_EQ(writes[i].Offset, static_cast<std::uint64_t>(Offset(c.Writes[i].front())));
            EXPECT_EQ(writes[i].Count, c.Writes[i].size() * FFile.FBlockSize);
        }
        for (const std::int32_t n : c.ReleaseOrder)
            EXPECT_EQ(OnDisk(n), 0x80 + n);
        // Block 6 lies in the gap between the two writes and must keep its first content.
        EXPECT_EQ(OnDisk(6), 6);
        EXPECT_TRUE(FTable.FWrittenTo);
        EXPECT_FALSE(FFile.FlushBuffers()) << "nothing left to write";
    }
}

TEST_F(BufferedFileTest, AFullCacheRecyclesTheLeastRecentlyUsedCleanBuffer)
{
    Populate(6);
    FFile.FMaxBuffersSetting = 3;
    FFile.InitializeBuffers();
    Get(1);
    Get(2);
    Get(3);
    Get(1);  // most recently used order now: 1 3 2
    // The order becomes 4 1 3, and the next line moves block 3 to the front.
    Get(4);  // recycles 2
    EXPECT_EQ(FFile.FindBuffer(2), nullptr);
    EXPECT_EQ(FFile.CachedBuffers(), 3);
    Dirty(3, 0x33);  // queued: 1 + read-ahead 1 < 3 cached, so recycling goes on
    Get(5);          // order 3 4 1 -> 1 is clean and least recent
    EXPECT_EQ(FFile.FindBuffer(1), nullptr);
    EXPECT_NE(FFile.FindBuffer(3), nullptr);
    EXPECT_EQ(FFile.BufferCapacity(), 3);
}

TEST_F(BufferedFileTest, ASharedFileFullOfDirtyBuffersGrowsInsteadOfWriting)
{
    // With no blocks in the file each Dirty below appends, so no clean buffer is there to recycle.
    Populate(0);
    FFile.FMaxBuffersSetting = 4;
    FFile.FExpand = 4;
    FFile.InitializeBuffers();
    for (std::int32_t n = 1; n <= 5; ++n)
        Dirty(n, static_cast<std::uint8_t>(n));
    EXPECT_EQ(FFaults.Writes(), 0u);
    EXPECT_EQ(FFile.CachedBuffers(), 5);
    // The fifth block finds four dirty buffers, and the capacity grows by FExpand, from 4 to 8,
    // with nothing written.
    EXPECT_EQ(FFile.BufferCapacity(), 8);
    EXPECT_TRUE(FFile.FlushBuffers());
    // The five blocks were released in ascending order, so they leave as one run.
    EXPECT_EQ(FFaults.Writes(), 1u);
}

TEST_F(BufferedFileTest, AnExclusiveFileFullOfDirtyBuffersFlushesToMakeRoom)
{
    FTable.FExclusive = true;
    Populate(0);
    FFile.FMaxBuffersSetting = 4;
    FFile.InitializeBuffers();
    for (std::int32_t n = 1; n <= 5; ++n)
        Dirty(n, static_cast<std::uint8_t>(n));
    EXPECT_EQ(FFaults.Writes(), 1u) << "blocks 1-4 in one write";
    EXPECT_EQ(FFile.BufferCapacity(), 4);
    // The flush left clean buffers behind that block 6 could have recycled; with this setting they
    // are kept and the capacity rises instead.
    FFile.SetBufferAll(true);
    Dirty(6, 6);
    EXPECT_EQ(FFile.BufferCapacity(), 8) << "keeping every block, it grows instead";
}

TEST_F(BufferedFileTest, AFlushDuringARunKeepsTheNewerImageOfAWrittenBlock)
{
    // Blocks 1-3 are read; dirty block 2 is written while room is made for
    // block 1, so the image of 2 just read from disk is older than the cache's.
    FTable.FExclusive = true;
    Populate(8);
    FFile.FMaxBuffersSetting = 4;
    FFile.InitializeBuffers();
    Dirty(7, 0x77);
    Dirty(6, 0x66);
    // Held to the end of the test, so this buffer can be neither recycled nor dropped while room
    // is made.
    TBufferRef pinned = Get(5);
    Dirty(2, 0x22);  // most recently used first: 2 5 6 7, nothing recyclable
    FFile.FReadAhead = 3;
    TBufferRef first = Get(1, kForward, true);
    // Takes the last read because the log still holds those made by the setup above.
    EXPECT_EQ(Only(Kind::Read).back().Count, 3u * FFile.FBlockSize);
    EXPECT_EQ(first->Data()[0], 1);
    ASSERT_NE(FFile.FindBuffer(2), nullptr);
    EXPECT_EQ(FFile.FindBuffer(2)->Data()[0], 0x22);
    EXPECT_EQ(FFile.FindBuffer(3)->Data()[0], 3);
    EXPECT_EQ(OnDisk(2), 0x22);
    EXPECT_FALSE(FFile.FindBuffer(2)->ReadFlag());
}

TEST_F(BufferedFileTest, AChangeByAnotherProcessMakesTheCallerRestart)
{
    Populate(3);
    FCursor.FReportChange = true;
    TBufferRef ref;
    // The change is noticed before any block is read, so the caller gets no reference and must
    // start again from what the file now holds.
    EXPECT_FALSE(FFile.GetBuffer(&FCursor, 0, kNone, false, 2, ref));
    EXPECT_FALSE(ref);
    EXPECT_EQ(FFaults.Reads(), 0u);
    FTable.FStrictChangeDetection = true;  // the read lock is already held
    EXPECT_TRUE(FFile.GetBuffer(&FCursor, 0, kNone, false, 2, ref));
    // Two calls, one lock: the second call used the lock left by the first.
    EXPECT_EQ(FCursor.FReadLocks, 1);
}

TEST_F(BufferedFileTest, InconsistentRequestsAreBufferCorruption)
{
    Populate(3);
    TBufferRef ref;
    // With three blocks, 1 to 3 exist and 4 would append. 0 and -1 lie before the first block, and
    // 5 would leave a gap.
    EXPECT_EQ(ErrorCodeOf([&] { FFile.GetBuffer(&FCursor, 0, kNone, false, 0, ref); }), CAIRN_FILECORRUPT);
    EXPECT_EQ(ErrorCodeOf([&] { FFile.GetBuffer(&FCursor, 0, kNone, false, 5, ref); }), CAIRN_FILECORRUPT);
    EXPECT_EQ(ErrorCodeOf([&] { FFile.GetBuffer(&FCursor, 0, kNone, false, -1, ref); }), CAIRN_FILECORRUPT);
}

TEST_F(BufferedFileTest, ShortTransfersRaise9217And9218AndLoseNoChange)
{
    Populate(4);
    FFaults.ShortenNextRead(10);
    TBufferRef ref;
    EXPECT_EQ(ErrorCodeOf([&] { FFile.GetBuffer(&FCursor, 0, kNone, false, 2, ref); }), CAIRN_READERR);
    // A block that was only partly read must not stay in the cache, or the next request would be
    // served its incomplete bytes.
    EXPECT_EQ(FFile.FindBuffer(2), nullptr);

    Dirty(2, 0x22);
    Dirty(3, 0x33);
    // Blocks 2 and 3 go out as one write that stops after the first block.
    FFaults.ShortenNextWrite(FFile.FBlockSize);
    EXPECT_EQ(ErrorCodeOf([&] { FFile.FlushBuffers(); }), CAIRN_WRITEERR);
    EXPECT_TRUE(FFile.FindBuffer(3)->IsDirty());
    // Both blocks stay queued, including block 2 whose bytes did arrive, so the retry repeats the
    // whole run.
    EXPECT_EQ(FFile.QueuedWrites(), 2);
    EXPECT_TRUE(FFile.FlushBuffers()) << "the next flush retries";
    EXPECT_EQ(OnDisk(2), 0x22);
    EXPECT_EQ(OnDisk(3), 0x33);
}

TEST_F(BufferedFileTest, AShortReadIsAcceptedForAnExclusiveTableWhoseBlocksAreNotWrittenYet)
{
    FTable.FExclusive = true;
    Populate(2);
    // The run from block 2 is min(3, 4 - 2 + 1) = 3 blocks, of which the file holds just the
    // first. The missing part is taken as zeros instead of raising an error.
    FFile.FBlocksUsed = 4;  // blocks 3 and 4 exist only in this process so far
    FFile.FReadAhead = 3;
    TBufferRef block = Get(2, kForward, true);
    EXPECT_EQ(block->Data()[0], 2);
    EXPECT_EQ(FFile.FindBuffer(3)->Data()[0], 0);
    // The same short read is an error once the table is shared. The cache is emptied so that block
    // 3 really is read again.
    FTable.FExclusive = false;
    FFile.FreeBuffers();
    TBufferRef ref;
    EXPECT_EQ(ErrorCodeOf([&] { FFile.GetBuffer(&FCursor, 0, kNone, false, 3, ref); }), CAIRN_READERR);
}

// The journal takes what a change overwrites from these images: one that is
// not the file's bytes would be put back by an undo.
TEST_F(BufferedFileTest, KnownBytesAreTheFilesBytesAndNoWriteLeavesAStaleImage)
{
    FFile.FKeepDiskImages = true;
    Populate(8);  // longer than the header's image
    // An empty result stands for "not known"; the calls below ask for at least one byte, so it
    // cannot be mistaken for an answer.
    const auto known = [&](std::int64_t Offset, std::size_t Count) -> std::vector<std::uint8_t> {
        std::vector<std::uint8_t> bytes(Count);
        return FFile.KnownBytes(Offset, bytes) ? bytes : std::vector<std::uint8_t>{};
    };
    const auto filled = [](std::size_t Count, std::uint8_t Value) { return std::vector<std::uint8_t>(Count, Value); };
    const std::uint8_t byte = 0x77;
    std::vector<std::uint8_t> header(TBufferedFile::HeaderSector);
    {
        // The lock covers the seek and the transfer that depends on it, and the braces release it
        // before known() is called.
        TFileSectionLock section(FFile);
        FFile.Seek(0, 0);
        FFile.Read(header.data(), header.size(), true);
    }
    EXPECT_EQ(known(0, 16), std::vector<std::uint8_t>(header.begin(), header.begin() + 16)) << "the header read";
    {
        TFileSectionLock section(FFile);
        FFile.Seek(0, 100);
        FFile.Write(&byte, 1);
    }
    // The byte written at 100 lies outside the 16 asked for, yet the whole header image is dropped
    // rather than patched.
    EXPECT_TRUE(known(0, 16).empty()) << "the header overwritten";

    Get(1);
    Get(2);
    // Begins 4 bytes into block 1, so it takes the remaining FBlockSize - 4 bytes of value 1 and
    // then 8 bytes of value 2 from the next block.
    std::vector<std::uint8_t> across = filled(FFile.FBlockSize - 4, 1);
    across.insert(across.end(), 8, 2);
    EXPECT_EQ(known(Offset(1) + 4, across.size()), across) << "two cached blocks";
    EXPECT_TRUE(known(Offset(3), 1).empty()) << "a block not cached";
    // The first of the two bytes is known, but a range is answered whole or not at all.
    EXPECT_TRUE(known(Offset(2) + FFile.FBlockSize - 1, 2).empty()) << "runs into a block not cached";

    Dirty(2, 0x22);
    // The cached block now holds 0x22 while the file still holds 2. An undo needs the latter, so
    // the disk image is kept apart from the buffer.
    EXPECT_EQ(known(Offset(2), 4), filled(4, 2)) << "changed only in memory";
    FFile.FlushBuffers();
    EXPECT_EQ(known(Offset(2), 4), filled(4, 0x22)) << "written";

    Dirty(2, 0x55);
    FFaults.ShortenNextWrite(10);
    EXPECT_EQ(ErrorCodeOf([&] { FFile.FlushBuffers(); }), CAIRN_WRITEERR);
    // Some of the bytes may have reached the file, so neither the old image nor the new one can be
    // vouched for.
    EXPECT_TRUE(known(Offset(2), 4).empty()) << "a failed write leaves the file unknown";

    {
        TFileSectionLock section(FFile);
        // Again a write beside the range asked for: byte 9 is changed, and bytes 0 to 3 of the
        // block become unknown with it.
        FFile.Seek(0, Offset(1) + 9);
        FFile.Write(&byte, 1);
    }
    EXPECT_TRUE(known(Offset(1), 4).empty()) << "written past the cache";
    Get(3);
    {
        TFileSectionLock section(FFile);
        FFile.Seek(0, Offset(3) + 5);
        // A write of no bytes cuts the file at the current position. The first bytes of block 3
        // lie before the cut, but its image is no longer a whole block of the file.
        FFile.Write(nullptr, 0);
    }
    EXPECT_TRUE(known(Offset(3), 4).empty()) << "cut";
}

TEST_F(BufferedFileTest, PinsSurviveDroppingTheCacheAndReleaseOnUnwinding)
{
    Populate(3);
    TBufferRef kept = Get(2);
    FFile.FreeBuffers();
    EXPECT_EQ(FFile.CachedBuffers(), 0);
    // The buffer has left the cache but lives on while it is pinned, with its bytes intact.
    EXPECT_EQ(kept->Data()[0], 2);
    kept.Release();
    try {
        TBufferRef held = Get(1);
        throw std::runtime_error("unwind");
    } catch (const std::runtime_error&) {
    }
    // The exception left the scope of the reference, whose destructor gave the pin back; the block
    // itself stays cached.
    EXPECT_EQ(FFile.FindBuffer(1)->UseCount(), 0);
}

TEST_F(BufferedFileTest, AdjustingShrinksToTheLimitKeepingDirtyBuffers)
{
    Populate(8);
    // Each reference is a temporary, so no pin is left to stop the cache from shrinking.
    for (std::int32_t n = 1; n <= 8; ++n)
        Get(n);
    Dirty(1, 0x11);
    FFile.FMaxBuffersSetting = 2;
    FFile.AdjustBuffers();
    EXPECT_EQ(FFile.CachedBuffers(), 2);
    EXPECT_NE(FFile.FindBuffer(1), nullptr);
    EXPECT_EQ(FFile.BufferCapacity(), 2);
}

TEST_F(BufferedFileTest, ClearingTheHeaderLeavesExactlyTheHeader)
{
    Populate(5);
    Dirty(2, 0x22);
    // The change waiting for block 2 has to be dropped along with the blocks; if it were still
    // queued, the flush below would make the file longer again.
    FFile.ClearHeader();
    FFile.FlushBuffers();
    EXPECT_EQ(ReadWholeFile(FFolder.File("blocks.dat")).size(), static_cast<std::size_t>(FFile.FHeaderSize));
}

TEST_F(BufferedFileTest, TheCacheLimitFollowsTheEngineLimits)
{
    struct Case {
        std::uint32_t BlockSize;
        std::int64_t MaxSize;
        std::int32_t MaxCount, Expected;
    };
    // The limit is MaxSize / (BlockSize + 128), kept between 1 and MaxCount: 32768 / 232 gives
    // 141, and 32768 / 100128 gives 0 and is raised to 1. A block size of 0 yields MaxCount
    // directly, not 32768 / 128 = 256. With 16-byte blocks the quotient runs into the millions and
    // is capped at 100.
    const Case cases[] = {
        {104, 32768, 8192, 141},  // 32768 bytes over 104 + 128 of bookkeeping per buffer
        {100000, 32768, 8192, 1},
        {0, 32768, 8192, 8192},
        {16, 1 << 30, 100, 100},
    };
    for (const Case& c : cases) {
        TTestBlockFile file(FEngine, nullptr, c.BlockSize);
        EXPECT_EQ(file.ComputeMaxBuffers(c.MaxSize, c.MaxCount), c.Expected) << c.BlockSize;
    }
}

}  // namespace
}  // namespace cairn::testing
