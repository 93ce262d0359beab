// The Linux file services: share rules and open-file-description locks, which
// must refuse each other between two opens of one process and between two
// processes, at offsets far beyond 4 GiB.

#include "FileTestSupport.h"

#include "platform/files/FileSystem.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

namespace cairn::testing {
namespace {

namespace platform = harrowmark::platform;

// Cut to 32 bits this would become 4096, so a lock or transfer that loses the upper half lands in
// the wrong place.
constexpr std::uint64_t kBeyond4GiB = (std::uint64_t{1} << 32) + 4096;
// The largest offset a signed 64-bit file position can express, 2^63 - 1.
constexpr std::uint64_t kLastOffset = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

class PlatformFilesTest : public ::testing::Test {
protected:
    std::unique_ptr<platform::TFile> OpenShared(platform::TFileShare Share = platform::TFileShare::ReadWrite)
    {
        platform::TFileOpenOptions options;
        options.Share = Share;
        options.Disposition = platform::TFileDisposition::OpenExisting;
        int error = 0;
        auto file = platform::SystemFileSystem().Open(FPath, options, error);
        // A failed open returns null, so the errno is kept here for tests that check the reason.
        FLastError = error;
        return file;
    }

    TTempFolder FFolder;
    std::string FPath = FFolder.File("locks.lck");
    int FLastError = 0;

    void SetUp() override { WriteWholeFile(FPath, {1, 2, 3}); }
};

// In a forked child: whether a lock on the range is refused there. The exit
// status carries the answer so the parent can assert on it.
bool RefusedInChildProcess(const std::string& Path, std::uint64_t Offset, std::uint64_t Length)
{
    const pid_t child = ::fork();
    // The child needs an open of its own, because locks belong to the open and the inherited one
    // would not conflict with itself. Ending the child closes only its copies, so the parent's
    // locks stay. Exit status 0 means EAGAIN; any other outcome, a failed open included, counts as
    // not refused.
    if (child == 0) {
        platform::TFileOpenOptions options;
        int error = 0;
        auto file = platform::SystemFileSystem().Open(Path, options, error);
        ::_exit(file && file->Lock(Offset, Length) == EAGAIN ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(PlatformFilesTest, LocksRefuseOverlapsThroughASecondOpenOfThisProcess)
{
    auto first = OpenShared();
    auto second = OpenShared();
    ASSERT_TRUE(first && second);
    struct Case {
        std::uint64_t HeldOffset, HeldLength, TriedOffset, TriedLength;
        int Expected;
    };
    // The second and third cases sit on either side of the range's end: bytes +0 to +9 are held,
    // so +9 is refused and +10 is free. The last range of 65535 bytes ends exactly on the highest
    // offset.
    const Case cases[] = {
        {100, 10, 105, 10, EAGAIN},  // overlap at the end
        {kBeyond4GiB, 10, kBeyond4GiB + 9, 1, EAGAIN},
        {kBeyond4GiB, 10, kBeyond4GiB + 10, 1, 0},  // the next byte is free
        {kLastOffset - 65534, 65535, kLastOffset, 1, EAGAIN},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(first->Lock(c.HeldOffset, c.HeldLength), 0);
        EXPECT_EQ(second->Lock(c.TriedOffset, c.TriedLength), c.Expected) << c.TriedOffset;
        // A granted lock is given back at once, so the check after the first open's release starts
        // with nothing held.
        if (c.Expected == 0) {
            EXPECT_EQ(second->Unlock(c.TriedOffset, c.TriedLength), 0);
        }
        ASSERT_EQ(first->Unlock(c.HeldOffset, c.HeldLength), 0);
        EXPECT_EQ(second->Lock(c.TriedOffset, c.TriedLength), 0) << "released through the first open";
        EXPECT_EQ(second->Unlock(c.TriedOffset, c.TriedLength), 0);
    }
}

TEST_F(PlatformFilesTest, LocksRefuseAnotherProcessUntilReleased)
{
    auto file = OpenShared();
    ASSERT_TRUE(file);
    // Works out to 4094967295, just under 4 GiB, while the other lock lies above it. The 16 bytes
    // end at record + 15, so the child is refused there and granted one byte further on.
    const std::uint64_t record = 4294967295u - 200000000u;  // a record byte of the default layout
    ASSERT_EQ(file->Lock(kBeyond4GiB, 1), 0);
    ASSERT_EQ(file->Lock(record, 16), 0);
    EXPECT_TRUE(RefusedInChildProcess(FPath, kBeyond4GiB, 1));
    EXPECT_TRUE(RefusedInChildProcess(FPath, record + 15, 8));
    EXPECT_FALSE(RefusedInChildProcess(FPath, record + 16, 8));
    ASSERT_EQ(file->Unlock(kBeyond4GiB, 1), 0);
    EXPECT_FALSE(RefusedInChildProcess(FPath, kBeyond4GiB, 1));
}

TEST_F(PlatformFilesTest, LocksThroughReadOnlyOpensExcludeEachOther)
{
    platform::TFileOpenOptions readOnly;
    // Write locks of fcntl need a descriptor open for writing, yet these opens, which only read,
    // still have to shut each other out.
    readOnly.Access = platform::TFileAccess::Read;
    int error = 0;
    auto reader = platform::SystemFileSystem().Open(FPath, readOnly, error);
    ASSERT_TRUE(reader);
    const std::uint64_t record = 4294967295u - 200000000u;
    ASSERT_EQ(reader->Lock(record, 16), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        int childError = 0;
        auto other = platform::SystemFileSystem().Open(FPath, readOnly, childError);
        // The child reports two facts in one status: a byte inside the held 16 is refused, and the
        // first byte behind them is free.
        const bool refused = other && other->Lock(record + 8, 1) == EAGAIN;
        const bool besideIsFree = other && other->Lock(record + 16, 1) == 0;
        ::_exit(refused && besideIsFree ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a second read-only lock was granted";
    // A refused attempt leaves what this open held: the writable open in
    // another process is still refused after the reader tried again.
    auto second = platform::SystemFileSystem().Open(FPath, readOnly, error);
    ASSERT_TRUE(second);
    // The request covers 16 held and 16 free bytes. Being refused, it must not keep the free half.
    EXPECT_EQ(second->Lock(record, 32), EAGAIN);
    // The reader widens its own range from 16 to 32 bytes. Its own lock does not stand in the way,
    // and the call would fail had the refused attempt left bytes 16-31 locked. The next line shows
    // that byte 20 is now held.
    EXPECT_EQ(reader->Lock(record, 32), 0);
    EXPECT_EQ(second->Lock(record + 20, 1), EAGAIN);
    EXPECT_TRUE(RefusedInChildProcess(FPath, record, 1));
    // One unlock of the widened range frees all of it, the first 16 bytes included.
    ASSERT_EQ(reader->Unlock(record, 32), 0);
    EXPECT_EQ(second->Lock(record, 1), 0);
}

TEST_F(PlatformFilesTest, ClosingOneOpenKeepsTheLocksOfAnother)
{
    auto holder = OpenShared();
    ASSERT_TRUE(holder);
    ASSERT_EQ(holder->Lock(kBeyond4GiB, 8), 0);
    OpenShared().reset();  // a classic record lock would be dropped here
    auto other = OpenShared();
    // The extra open and close in between must not have released the holder's range. Only the open
    // that took the lock may drop it, by unlocking or closing.
    EXPECT_EQ(other->Lock(kBeyond4GiB, 8), EAGAIN);
}

TEST_F(PlatformFilesTest, LockRangesOutsideTheSignedOffsetsAreRejected)
{
    auto file = OpenShared();
    ASSERT_TRUE(file);
    // For fcntl a length of 0 means everything up to the end of the file, so it is rejected here
    // rather than passed on with that meaning.
    EXPECT_EQ(file->Lock(10, 0), EINVAL);
    // The second byte of this range would lie past the highest offset. The next call already
    // starts past it.
    EXPECT_EQ(file->Lock(kLastOffset, 2), EINVAL);
    EXPECT_EQ(file->Lock(kLastOffset + 1, 1), EINVAL);
}

TEST_F(PlatformFilesTest, ExclusiveOpensAndSharedOpensRefuseEachOther)
{
    auto shared = OpenShared();
    ASSERT_TRUE(shared);
    EXPECT_FALSE(OpenShared(platform::TFileShare::None));
    EXPECT_EQ(FLastError, EWOULDBLOCK);
    // The shared open has to go first, or the exclusive one would be refused again. The last check
    // then tests the opposite order.
    shared.reset();
    auto exclusive = OpenShared(platform::TFileShare::None);
    ASSERT_TRUE(exclusive);
    EXPECT_FALSE(OpenShared());
}

TEST_F(PlatformFilesTest, CreatingCannotEmptyAFileHeldByAnotherOpen)
{
    auto shared = OpenShared();
    ASSERT_TRUE(shared);
    platform::TFileOpenOptions create;
    create.Share = platform::TFileShare::None;
    create.Disposition = platform::TFileDisposition::CreateAlways;
    int error = 0;
    EXPECT_FALSE(platform::SystemFileSystem().Open(FPath, create, error));
    EXPECT_EQ(error, EWOULDBLOCK);
    // The three bytes are still there, so the share check comes before the file is emptied.
    EXPECT_EQ(ReadWholeFile(FPath).size(), 3u);
}

TEST_F(PlatformFilesTest, PositionedTransfersReachFarOffsets)
{
    auto file = OpenShared();
    ASSERT_TRUE(file);
    const std::uint8_t out[3] = {7, 8, 9};
    ASSERT_EQ(file->WriteAt(kBeyond4GiB, out, 3).Value, 3);  // sparse
    std::uint8_t in[5] = {};
    // The read starts one byte early, in the hole left by the sparse write, so the data begins at
    // in[1]. The fifth byte lies past the end, which makes the result 4.
    const auto read = file->ReadAt(kBeyond4GiB - 1, in, 5);
    EXPECT_EQ(read.Value, 4);  // short only at the end of the file
    EXPECT_EQ(in[1], 7);
    EXPECT_EQ(file->Size().Value, static_cast<std::int64_t>(kBeyond4GiB + 3));
    EXPECT_EQ(file->Truncate(2), 0);
    EXPECT_EQ(file->Size().Value, 2);
}

TEST_F(PlatformFilesTest, FaultInjectorShortensAndFailsTransfersAndCountsThem)
{
    platform::TFaultInjectingFileSystem faults(platform::SystemFileSystem());
    platform::TFileOpenOptions options;
    int error = 0;
    auto file = faults.Open(FPath, options, error);
    ASSERT_TRUE(file);
    std::uint8_t bytes[3] = {};
    // The setting applies to one read only: the first returns 1 byte, the next all 3.
    faults.ShortenNextRead(1);
    EXPECT_EQ(file->ReadAt(0, bytes, 3).Value, 1);
    EXPECT_EQ(file->ReadAt(0, bytes, 3).Value, 3);
    faults.ShortenNextWrite(2);
    EXPECT_EQ(file->WriteAt(0, bytes, 3).Value, 2);
    faults.FailNextWrite(ENOSPC);
    EXPECT_EQ(file->WriteAt(0, bytes, 3).Error, ENOSPC);
    faults.FailFlushes(EIO);
    EXPECT_EQ(file->Flush(), EIO);
    // Shortened transfers count, and so does the write that failed with ENOSPC. The flush counts
    // as neither a read nor a write.
    EXPECT_EQ(faults.Reads(), 2u);
    EXPECT_EQ(faults.Writes(), 2u);
    faults.FailWritableOpens(EACCES);
    EXPECT_FALSE(faults.Open(FPath, options, error));
    // Only opens that ask for writing are made to fail, so the same path still opens for reading.
    options.Access = platform::TFileAccess::Read;
    EXPECT_TRUE(faults.Open(FPath, options, error));
}

}  // namespace
}  // namespace cairn::testing
