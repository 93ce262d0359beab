// Random reads, writes, appends, flushes and cache shrinking on small caches,
// checked step by step against a plain array of what every block must hold.

#include "FileTestSupport.h"

#include <cerrno>
#include <functional>
#include <ostream>
#include <random>

namespace cairn::testing {
namespace {

// One parameter set. Seed drives each random choice the test makes, so a failing case can be run
// again with the same sequence of steps.
struct ModelCase {
    bool Exclusive;
    std::int32_t Capacity;
    std::int32_t ReadAhead;
    unsigned Seed;
    bool Faults = false;  // inject failed and short transfers
};

void PrintTo(const ModelCase& c, std::ostream* out)
{
    *out << (c.Exclusive ? "exclusive" : "shared") << ", capacity " << c.Capacity << ", read-ahead "
         << c.ReadAhead << ", seed " << c.Seed << (c.Faults ? ", faults" : "");
}

class BufferedFileModelTest : public FileLayerTest, public ::testing::WithParamInterface<ModelCase> {
protected:
    // Counts matching bytes over the whole block, so a block that is only partly right fails too.
    // A failed assertion leaves just this helper; the step loop has to notice it itself.
    void ExpectBlock(const TBuffer& Buffer, std::uint8_t Value, int Step)
    {
        const auto data = Buffer.Data();
        ASSERT_EQ(std::count(data.begin(), data.end(), Value), static_cast<std::ptrdiff_t>(data.size()))
            << "block " << Buffer.Number() << " at step " << Step;
    }

    void ExpectDiskMatches(int Step)
    {
        const auto bytes = ReadWholeFile(FFolder.File("model.dat"));
        // Checked first because the loop below indexes into bytes and would run past the end of a
        // file that is too short.
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(FFile.FileSize())) << "step " << Step;
        for (std::size_t n = 1; n < FModel.size(); ++n) {
            // Blocks count from 1 and follow the header, so with 32-byte blocks, block 3 starts 64
            // bytes after it. The first byte stands for the whole block here.
            const std::size_t at = static_cast<std::size_t>(FFile.FHeaderSize) + (n - 1) * FFile.FBlockSize;
            ASSERT_EQ(bytes[at], FModel[n]) << "block " << n << " at step " << Step;
        }
    }

    TTestTable FTable;
    TTestCursor FCursor;
    // Declared after FTable because it is given that table's address; members are destroyed in
    // reverse order, so the file goes before the table.
    TTestBlockFile FFile{FEngine, &FTable, 32, 64};
    // Entry 0 is a placeholder that lets block numbers serve as indexes.
    std::vector<std::uint8_t> FModel{0};  // FModel[n]: the byte filling block n
};

// Runs one step; a step cut short by an injected fault must raise the read
// or write error and leave every block as the model has it.
std::uint16_t FaultCode(const std::function<void()>& Step)
{
    // Code 0 means that the step raised nothing.
    const std::uint16_t code = ErrorCodeOf(Step);
    EXPECT_TRUE(code == 0 || code == 9217 || code == 9218) << code;
    return code;
}

TEST_P(BufferedFileModelTest, EveryBlockHoldsWhatWasLastWrittenToIt)
{
    const ModelCase c = GetParam();
    FTable.FExclusive = c.Exclusive;
    FFile.CreateWithBlocks(FFolder.File("model.dat"), 12);
    for (std::int32_t n = 1; n <= 12; ++n)
        FModel.push_back(static_cast<std::uint8_t>(n));
    FFile.FMaxBuffersSetting = c.Capacity;
    FFile.FReadAhead = c.ReadAhead;
    FFile.InitializeBuffers();

    std::mt19937 random(c.Seed);
    const auto pick = [&random](int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(random); };
    TBufferRef held;  // a block pinned across several steps
    // Fresh values start above the 1 to 12 of the initial blocks and are never 0, so neither an
    // original image nor a zeroed block passes for a new write.
    std::uint8_t next = 100;
    for (int step = 0; step < 3000; ++step) {
        const int used = FFile.IOBlocksUsed();
        const int action = pick(0, 99);
        // A fault armed earlier may not have been used, for instance when the step was served from
        // the cache. Dropping it here keeps it from striking a later step.
        FFaults.ClearFaults();
        if (c.Faults && pick(0, 9) == 0) {
            switch (pick(0, 3)) {
            case 0: FFaults.FailNextRead(EIO); break;
            case 1: FFaults.FailNextWrite(EIO); break;
            case 2: FFaults.ShortenNextWrite(static_cast<std::size_t>(pick(0, 100))); break;
            default:
                // Exclusive files take a short read for blocks not yet
                // written; only a shared file can tell it is a fault.
                if (!c.Exclusive) FFaults.ShortenNextRead(static_cast<std::size_t>(pick(0, 100)));
            }
        }
        // Of 100 equally likely actions, 45 read, 30 overwrite, 7 append, 6 swap the pinned block,
        // 6 flush and 6 shrink the cache.
        if (action < 45) {
            const std::int32_t n = pick(1, used);
            const auto direction = static_cast<std::uint8_t>(pick(0, 2));
            const bool readAhead = pick(0, 1) == 1;
            FaultCode([&] {
                TBufferRef ref;
                ASSERT_TRUE(FFile.GetBuffer(&FCursor, 0, direction, readAhead, n, ref));
                ExpectBlock(*ref, FModel[static_cast<std::size_t>(n)], step);
            });
        } else if (action < 75) {
            const std::int32_t n = pick(1, used);
            FaultCode([&] {
                TBufferRef ref;
                ASSERT_TRUE(FFile.GetBuffer(&FCursor, 0, 0, false, n, ref));
                std::fill(ref->Data().begin(), ref->Data().end(), next);
                ref->SetDirty();
                // The model changes only after GetBuffer has delivered the block. When a fault
                // raises inside GetBuffer, the lambda is left before the fill and the old value
                // still counts.
                FModel[static_cast<std::size_t>(n)] = next++;
            });
        } else if (action < 82 && used < 60) {
            // Asking for the block just past the last one appends it. Once 60 blocks exist,
            // actions 75 to 81 fall through to the pinned block branch instead.
            FaultCode([&] {
                TBufferRef ref;
                ASSERT_TRUE(FFile.GetBuffer(&FCursor, 0, 0, false, used + 1, ref));
                std::fill(ref->Data().begin(), ref->Data().end(), next);
                ref->SetDirty();
                FModel.push_back(next++);
            });
        } else if (action < 88) {
            // Other steps may have rewritten this block while it was pinned, so the pin must show
            // the latest value and not the one it had when taken.
            if (held)
                ExpectBlock(*held, FModel[static_cast<std::size_t>(held->Number())], step);
            held.Release();
            FaultCode([&] { ASSERT_TRUE(FFile.GetBuffer(&FCursor, 0, 0, false, pick(1, used), held)); });
        } else if (action < 94) {
            // A pin kept across FreeBuffers would hold an image outside the cache, which later
            // writes to that block would not reach.
            held.Release();
            // The disk is compared only after a flush that raised nothing, since a failed one can
            // leave changes in the cache alone.
            if (FaultCode([&] { FFile.FlushBuffers(); }) == 0) {
                ExpectDiskMatches(step);
                if (pick(0, 1) == 1)
                    FFile.FreeBuffers();
            }
        } else {
            FFile.FMaxBuffersSetting = pick(1, c.Capacity);
            FaultCode([&] { FFile.AdjustBuffers(); });
            // Reached even when AdjustBuffers raises, because FaultCode catches the error.
            FFile.FMaxBuffersSetting = c.Capacity;
        }
        // A step uses at most one value, so next is at most 250 here: after 249 is written it
        // becomes 250 and wraps to 100, well before the byte could overflow.
        next = next < 250 ? next : 100;
        ASSERT_LE(FFile.CachedBuffers(), FFile.BufferCapacity()) << "step " << step;
        // Assertions inside the helpers and lambdas return only from those, so the loop is stopped
        // here.
        if (::testing::Test::HasFailure())
            return;
    }
    // The last flush runs outside FaultCode and must succeed, so no fault may still be armed.
    FFaults.ClearFaults();
    held.Release();
    FFile.FlushBuffers();
    ExpectDiskMatches(-1);
}

// Exclusive files with read-ahead across a cache that may hold only dirty
// blocks are where making room writes blocks inside the run being read.
INSTANTIATE_TEST_SUITE_P(Caches, BufferedFileModelTest,
                         ::testing::Values(ModelCase{false, 3, 1, 1}, ModelCase{false, 4, 3, 2},
                                           ModelCase{true, 3, 1, 3}, ModelCase{true, 5, 4, 4},
                                           ModelCase{false, 8, 6, 5}, ModelCase{true, 2, 8, 6},
                                           ModelCase{false, 3, 4, 7, true}, ModelCase{false, 6, 2, 8, true},
                                           ModelCase{true, 2, 3, 9, true}, ModelCase{true, 3, 6, 10, true},
                                           ModelCase{true, 4, 8, 11, true}, ModelCase{true, 6, 35, 12, true},
                                           ModelCase{true, 3, 2, 13, false}, ModelCase{true, 5, 12, 14, false}));

}  // namespace
}  // namespace cairn::testing
