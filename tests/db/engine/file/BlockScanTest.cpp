// Scanning a whole file past the block cache: every block once, in order, in
// few reads; a block the run did not deliver is read alone and fails alone.

#include "FileTestSupport.h"

#include "db/engine/core/ErrorCodes.h"
#include "db/engine/file/BlockScan.h"

#include <cerrno>

namespace cairn::testing {
namespace {

class BlockScanTest : public FileLayerTest {
protected:
    void Populate(std::int32_t Blocks)
    {
        FFile.CreateWithBlocks(FFolder.File("blocks.dat"), Blocks);
        FFile.FreeBuffers();
        FFaults.ClearTransfers();
    }

    // The first byte of each block the scan of First..Last delivers, 0 for
    // one that raised 9217.
    std::vector<int> Scan(std::int32_t First, std::int32_t Last)
    {
        std::vector<int> Seen;
        TBlockScan Scan(FFile, First, Last);
        for (;;) {
            TBuffer* Block = nullptr;
            const std::uint16_t Code = ErrorCodeOf([&] { Block = Scan.Next(); });
            if (Code != 0) {
                EXPECT_EQ(Code, CAIRN_READERR);
                Seen.push_back(0);
                continue;
            }
            if (Block == nullptr) break;
            EXPECT_EQ(Block->Data()[0], Scan.Number());
            Seen.push_back(Block->Data()[0]);
        }
        return Seen;
    }

    TTestTable FTable;
    TTestBlockFile FFile{FEngine, &FTable, 64 * 1024};
};

TEST_F(BlockScanTest, ReadsEveryBlockInOrderInRunsWithoutFillingTheCache)
{
    struct Case {
        std::int32_t First, Last;
        std::size_t Reads;
    };
    // 16 blocks of 64 KiB make one run.
    for (const Case& C : {Case{1, 20, 2}, Case{3, 18, 1}, Case{20, 20, 1}, Case{5, 4, 0}}) {
        Populate(20);
        std::vector<int> Expected;
        for (int n = C.First; n <= C.Last; ++n) Expected.push_back(n);
        EXPECT_EQ(Scan(C.First, C.Last), Expected) << C.First;
        EXPECT_EQ(FFaults.Reads(), C.Reads) << C.First;
        EXPECT_EQ(FFile.CachedBuffers(), 0) << C.First;
    }
}

TEST_F(BlockScanTest, AFailedRunIsReadBlockByBlockAndOnlyTheUnreadableBlocksFail)
{
    Populate(4);
    FFaults.FailNextRead(EIO);
    EXPECT_EQ(Scan(1, 4), (std::vector<int>{1, 2, 3, 4}));

    Populate(6);
    FFile.FBlocksUsed = 8;  // the header counts two blocks the file lacks
    EXPECT_EQ(Scan(1, 8), (std::vector<int>{1, 2, 3, 4, 5, 6, 0, 0}));
}

}  // namespace
}  // namespace cairn::testing
