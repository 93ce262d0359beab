/*
 * Checks where the engine puts its lock regions, which are laid out downwards from a top byte far
 * above the largest file allowed. Each test sets large-file support or the record limit first, if
 * at all, and then calls Initialize, which works out bytes and ranges from them. Two tests compare
 * the whole layout with fixed numbers, the others follow single values or the distances between
 * regions.
 */
#include "db/engine/core/DataEngine.h"

#include <gtest/gtest.h>

namespace cairn {
namespace {

// Filled by position in the tests, so the order of these members is part of each expected list:
// swapping two of them swaps the numbers without a compile error.
struct TExpectedLayout {
    std::int64_t FileLockByte, FileLockRange, TransLockByte, TransLockRange;
    std::int64_t ReadLockByte, WriteLockByte, TransWriteLockByte;
    std::int64_t ReadLockRange, WriteLockRange, TransWriteLockRange;
    std::int64_t RecordLockByte, RecordLockRange, SemaphoreLockByte, SemaphoreLockRange;
};

void ExpectLayout(const TDataEngine& e, const TExpectedLayout& x)
{
    EXPECT_EQ(e.FFileLockByte, x.FileLockByte);
    EXPECT_EQ(e.FFileLockRange, x.FileLockRange);
    EXPECT_EQ(e.FTransLockByte, x.TransLockByte);
    EXPECT_EQ(e.FTransLockRange, x.TransLockRange);
    EXPECT_EQ(e.FReadLockByte, x.ReadLockByte);
    EXPECT_EQ(e.FWriteLockByte, x.WriteLockByte);
    EXPECT_EQ(e.FTransWriteLockByte, x.TransWriteLockByte);
    EXPECT_EQ(e.FReadLockRange, x.ReadLockRange);
    EXPECT_EQ(e.FWriteLockRange, x.WriteLockRange);
    EXPECT_EQ(e.FTransWriteLockRange, x.TransWriteLockRange);
    EXPECT_EQ(e.FRecordLockByte, x.RecordLockByte);
    EXPECT_EQ(e.FRecordLockRange, x.RecordLockRange);
    EXPECT_EQ(e.FSemaphoreLockByte, x.SemaphoreLockByte);
    EXPECT_EQ(e.FSemaphoreLockRange, x.SemaphoreLockRange);
}

TEST(LockLayout, DefaultsWithoutLargeFileSupport)
{
    TDataEngine engine;
    engine.Initialize();
    // Counted down from the top: 4294967295 - 65535 = 4294901760, less 4096 = 4294897664 for the
    // read and write bytes. 268431360 is 4096 * 65535, and the semaphore byte is 4294967295 -
    // 200000000 = 4094967295.
    ExpectLayout(engine, {4294967295, 65535, 4294901760, 4096,
                          4294897664, 4294897664, 4294897664,
                          65535, 65535, 268431360,
                          4294967295, 200000000, 4094967295, 1024});
}

TEST(LockLayout, LargeFileSupportMovesEverythingBelow2To63)
{
    TDataEngine engine;
    engine.SetLargeFileSupport(true);
    engine.Initialize();
    const std::int64_t top = 9223372036854775807;
    ExpectLayout(engine, {top, 65535, top - 65535, 4096,
                          top - 65535 - 4096, top - 65535 - 4096, top - 65535 - 4096,
                          65535, 65535, 268431360,
                          top, 1000000000, top - 1000000000, 1024});
    EXPECT_EQ(engine.FMaximumFileSize, 128'000'000'000);
}

// Switching the layout without its maxima must not compile.
template <class TSettings>
concept FlagAssignable = requires(TSettings Settings)
{
    // Has to depend on the template parameter: only then does a refused assignment make the
    // concept false instead of stopping the build.
    Settings.FLargeFileSupport = true;
};
static_assert(!FlagAssignable<TEngineSettings>);

TEST(LockLayout, SwitchingBackRestoresTheSmallMaxima)
{
    TDataEngine engine;
    engine.SetLargeFileSupport(true);
    engine.SetLargeFileSupport(false);
    engine.Initialize();
    EXPECT_FALSE(engine.LargeFileSupport());
    EXPECT_EQ(engine.FMaximumFileSize, 4'000'000'000);
    EXPECT_EQ(engine.FRecordLockRange, 200'000'000);
    EXPECT_EQ(engine.FRecordLockByte, 4294967295);
}

TEST(LockLayout, InitializeFollowsAChangedRecordLimit)
{
    TDataEngine engine;
    // Must be set before Initialize, which takes the record range from it and places the semaphore
    // byte that far below the top.
    engine.FMaximumNumRecords = 1000;
    engine.Initialize();
    EXPECT_EQ(engine.FRecordLockRange, 1000);
    EXPECT_EQ(engine.FSemaphoreLockByte, 4294967295 - 1000);
}

// The lowest byte of every region (the table region of table 4096, the last
// semaphore) must lie beyond the largest file the engine allows, and the
// lock-file regions must sit back to back without overlapping.
TEST(LockLayout, RegionsDoNotOverlapAndStayAboveTheFiles)
{
    for (const bool large : {false, true}) {
        TDataEngine engine;
        engine.SetLargeFileSupport(large);
        engine.Initialize();
        SCOPED_TRACE(large);
        EXPECT_EQ(engine.FTransLockByte + engine.FFileLockRange, engine.FFileLockByte);
        EXPECT_EQ(engine.FReadLockByte + engine.FTransLockRange, engine.FTransLockByte);
        // Without large files this is 4294897664 - 4096 * 65535 = 4026466304, just above the
        // 4000000000 allowed for a file.
        EXPECT_GT(engine.FReadLockByte - 4096 * engine.FReadLockRange, engine.FMaximumFileSize);
        EXPECT_GT(engine.FSemaphoreLockByte - engine.FSemaphoreLockRange, engine.FMaximumFileSize);
    }
}

}  // namespace
}  // namespace cairn
