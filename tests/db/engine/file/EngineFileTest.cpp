// Logical opens: short transfers become 9217 and 9218, strings carry a length
// byte, and byte-range locks refuse each other between two opens of a path.

#include "FileTestSupport.h"

#include "db/engine/core/ErrorCodes.h"
#include "db/engine/file/EngineFile.h"

#include <atomic>
#include <cerrno>
#include <thread>

namespace cairn::testing {
namespace {

class EngineFileTest : public FileLayerTest {
protected:
    // The file is returned open and positioned for writing, and the test owns it.
    std::unique_ptr<TEngineFile> Created(const std::string& Name)
    {
        auto file = std::make_unique<TEngineFile>(FEngine);
        file->SetFileName(FFolder.File(Name));
        file->CreateFile();
        return file;
    }
};

TEST_F(EngineFileTest, ShortTransfersRaiseReadAndWriteErrors)
{
    auto file = Created("t.dat");
    const std::uint8_t out[16] = {1};
    std::uint8_t in[16] = {};

    FFaults.ShortenNextWrite(10);
    // The fault lets 10 of the 16 bytes through. The engine turns any count below the one
    // requested into an error.
    EXPECT_EQ(ErrorCodeOf([&] { file->Write(out, 16); }), CAIRN_WRITEERR);
    FFaults.FailNextWrite(ENOSPC);
    EXPECT_EQ(ErrorCodeOf([&] { file->Write(out, 16); }), CAIRN_WRITEERR);
    // The raised code says that a write failed, while the operating system's part is kept
    // separately in LastError. ENOSPC has no engine code of its own and ends up as the unknown
    // one.
    EXPECT_EQ(FEngine.LastError().OSErrorCode, CAIRN_OSUNKNOWN);

    // Goes back to the start, since the failed writes may have moved the position.
    file->Seek(0, 0);
    file->Write(out, 16);
    file->Seek(0, 0);
    FFaults.ShortenNextRead(4);
    EXPECT_EQ(ErrorCodeOf([&] { file->Read(in, 16); }), CAIRN_READERR);
    file->Seek(0, 0);
    FFaults.ShortenNextRead(4);
    EXPECT_EQ(file->Read(in, 16, true), 4) << "fewer bytes accepted when asked";
    // Position 10 leaves 6 of the 16 bytes, so a full read cannot be met even without an injected
    // fault.
    file->Seek(0, 10);
    EXPECT_EQ(ErrorCodeOf([&] { file->Read(in, 16); }), CAIRN_READERR) << "end of file";
    try {
        file->Read(in, 16);
    } catch (const ECairnEngineError& e) {
        EXPECT_EQ(e.TableName(), FFolder.File("t.dat"));
    }
}

TEST_F(EngineFileTest, StringsAreALengthByteAndAtMost255Characters)
{
    auto file = Created("s.dat");
    file->WriteString("");
    file->WriteString("abc");
    file->WriteString(std::string(300, 'x'));
    // The empty string takes its length byte alone, "abc" takes 4 bytes, and the 300 characters
    // are cut to 255 plus the length byte: 261 in all.
    EXPECT_EQ(file->GetSize(), 1 + 4 + 256);
    EXPECT_EQ(file->GetPos(), 261) << "measuring leaves the position alone";
    file->Seek(0, 0);
    EXPECT_EQ(file->ReadString(), "");
    EXPECT_EQ(file->ReadString(), "abc");
    EXPECT_EQ(file->ReadString(), std::string(255, 'x'));
    // A length byte promising more than the file holds is a read error.
    file->Seek(0, 0);
    const std::uint8_t length = 200;
    file->Write(&length, 1);
    file->Seek(0, 0);
    // Origin 2 counts from the end, so this is offset 260, the last byte of the file. A length of
    // 200 there has no characters behind it.
    file->Seek(2, -1);
    file->Write(&length, 1);
    file->Seek(2, -1);
    EXPECT_EQ(ErrorCodeOf([&] { file->ReadString(); }), CAIRN_READERR);
}

TEST_F(EngineFileTest, LockedRegionsRefuseOtherOpensInThisProcessAndBeyond4GiB)
{
    auto first = Created("lock.dat");
    auto second = std::make_unique<TEngineFile>(FEngine);
    second->SetFileName(first->FileName());
    second->OpenFile();
    // The start is 8589934599, too large for 32 bits, so an offset cut short on the way would lock
    // a different place.
    const std::uint64_t far = (std::uint64_t{1} << 33) + 7;
    // Covers the four bytes from far to far + 3. The other open is therefore refused at far + 3
    // and accepted at far + 4.
    EXPECT_TRUE(first->LockRegion(true, 4, far));
    EXPECT_FALSE(second->LockRegion(true, 1, far + 3));
    EXPECT_FALSE(second->LockRegion(false, 4, far + 1)) << "an unlock names the exact start";
    EXPECT_TRUE(second->LockRegion(true, 1, far + 4));
    EXPECT_TRUE(first->LockRegion(false, 4, far));
    // The same request was refused above and succeeds now that the first open has given up its
    // region.
    EXPECT_TRUE(second->LockRegion(true, 1, far + 3));
}

TEST_F(EngineFileTest, WholeFilesCopyToAndFromOtherFiles)
{
    for (const bool inMemory : {false, true}) {
        TEngineFile original(FEngine);
        original.SetInMemory(inMemory);
        original.SetFileName(FFolder.File("original.dat"));
        original.CreateFile();
        std::vector<std::uint8_t> bytes(150000);
        // Repeats every 256 bytes, with each byte value once per cycle, so a chunk moved by less
        // than that shows up in the comparison.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7);
        original.Write(bytes.data(), bytes.size());
        original.CopyToFile(FFolder.File("backup.dbk"));
        // Copying out leaves the position where the write ended.
        EXPECT_EQ(original.GetPos(), 150000);

        original.Seek(0, 0);
        // Writing zero bytes from a null pointer is allowed and does nothing.
        original.Write(nullptr, 0);
        // Overwrites the first 9 bytes, so the comparison below passes only if the copy really
        // brings the old content back.
        original.WriteString("replaced");
        original.CopyFromFile(FFolder.File("backup.dbk"));
        EXPECT_EQ(original.GetSize(), 150000);
        std::vector<std::uint8_t> back(bytes.size());
        // There is no seek before this read, so CopyFromFile has to leave the position at the
        // start.
        original.Read(back.data(), back.size());
        EXPECT_EQ(back, bytes) << inMemory;
    }
    EXPECT_EQ(ReadWholeFile(FFolder.File("backup.dbk")).size(), 150000u);
}

TEST_F(EngineFileTest, OpensOnSeveralThreadsKeepTheirOwnPositions)
{
    for (const bool inMemory : {false, true}) {
        const std::string name = FFolder.File("threads.dat");
        TEngineFile creator(FEngine);
        creator.SetInMemory(inMemory);
        creator.SetFileName(name);
        creator.CreateFile();
        std::vector<std::thread> threads;
        // Workers count mismatches here instead of asserting, and the total is checked on the main
        // thread after all have been joined.
        std::atomic<int> mismatches{0};
        for (int t = 0; t < 4; ++t) {
            // The thread number is copied because the loop variable changes while the threads run.
            // The rest is captured by reference and outlives them, as they are joined within the
            // same pass.
            threads.emplace_back([&, t] {
                TEngineFile file(FEngine);
                file.SetInMemory(inMemory);
                file.SetFileName(name);
                file.OpenFile();
                // Each thread fills its own 100 bytes with its number plus one, so data from
                // another thread or a zeroed gap is noticed.
                std::vector<std::uint8_t> out(100, static_cast<std::uint8_t>(t + 1));
                std::vector<std::uint8_t> in(100);
                for (int i = 0; i < 200; ++i) {
                    TEngineFile passer(FEngine);  // handles come and go meanwhile
                    passer.SetInMemory(inMemory);
                    passer.SetFileName(name);
                    passer.OpenFile();
                    // Taken before the first seek and, being declared after passer, given up
                    // before that handle closes at the end of the round.
                    TFileSectionLock section(file);
                    file.Seek(0, t * 100);
                    file.Write(out.data(), out.size());
                    file.Seek(0, t * 100);
                    file.Read(in.data(), in.size());
                    mismatches += in != out;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(mismatches, 0);
        // Four threads with 100 bytes each, from offset 0 to 399.
        EXPECT_EQ(creator.GetSize(), 400);
    }
}

TEST_F(EngineFileTest, ClosedFilesRaiseInvalidHandle)
{
    // Neither opened nor created, so each call has to fail before it reaches a system file.
    TEngineFile file(FEngine);
    std::uint8_t byte = 0;
    EXPECT_EQ(ErrorCodeOf([&] { file.Read(&byte, 1); }), CAIRN_OSEBADF);
    EXPECT_EQ(ErrorCodeOf([&] { file.Seek(0, 0); }), CAIRN_OSEBADF);
}

}  // namespace
}  // namespace cairn::testing
