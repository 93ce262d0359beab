// cairn-check and cairn-inspect on damaged copies of a real table with all
// three files: findings are reported once, and random damage ends in a
// finding or an error, never a crash, a sanitizer report or runaway memory.

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "db/engine/blob/BlobFile.h"
#include "db/engine/blob/BlobValue.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/LogTable.h"
#include "db/engine/data/LogTableFile.h"
#include "db/engine/file/FileTestSupport.h"
#include "db/engine/index/IndexFile.h"

#if defined(CAIRN_CHECK_PATH) && defined(CAIRN_INSPECT_PATH)

namespace cairn::testing {
namespace {

// The defaults also describe a run that never started, as when no pipe could be opened. Status
// means something only if Exited is true; it is -1 after a signal.
struct TToolRun {
    bool Exited = false;
    int Status = -1;
    long MaxRssKiB = 0;
    std::string Out;  // standard output and error together
};

// Runs `Tool` on `Arguments` in a child with a time limit, and reports how it
// ended and the most memory it held.
TToolRun RunLimited(const char* Tool, const std::vector<std::string>& Arguments)
{
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::close(out[1]);
        // By custom the first argument is the program itself, and execv needs a null pointer to
        // mark the end of the list.
        std::vector<char*> argv{const_cast<char*>(Tool)};
        for (const std::string& a : Arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::alarm(30);  // a hang ends as a signal
        ::execv(Tool, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    TToolRun run;
    std::array<char, 4096> chunk{};
    // The read returns 0 only when the last write end of the pipe is closed, which is why the
    // parent has given up its own copy first.
    for (ssize_t n; (n = ::read(out[0], chunk.data(), chunk.size())) > 0;) {
        // Output beyond about 64 KiB is dropped but still read, since a full pipe would block the
        // tool until its alarm.
        if (run.Out.size() < 65536) run.Out.append(chunk.data(), static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    run.Exited = WIFEXITED(status);
    run.Status = run.Exited ? WEXITSTATUS(status) : -1;
    run.MaxRssKiB = usage.ru_maxrss;
    return run;
}

class ToolDamageTest : public ::testing::Test {
protected:
    // The log table with a BLOB field: 60 rows with values of 0 to 1500
    // bytes, the primary index, and slot 7 deleted.
    void SetUp() override
    {
        // Memory beyond this ends the tools with a sanitizer report.
        std::string options = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
        ::setenv("ASAN_OPTIONS", (options + ":hard_rss_limit_mb=1024").c_str(), 1);
        // The data file comes first: the index is attached to it, and the BLOB file takes its
        // block size from it.
        TDataFile data(Engine, &Table);
        test::CreateAndOpenPicturesTable(Engine, Table, Base, data);
        TIndexFile index(Engine, &Table);
        index.SetTable(data);
        index.SetFileName(Base + ".idx");
        index.CreateFile();
        index.AddPrimaryIndex(TIndexDefinition{});
        index.SetFullTextIndex({});
        TBlobFile blob(Engine, &Table, data.BlobBlockSize());
        blob.SetFileName(Base + ".blb");
        blob.CreateFile();
        blob.InitializeBuffers();
        TRecordFormat format(Engine, "pictures", data.FieldDefinitions(), data.RecordLength(), 0);
        format.SetNowSource([] { return 41297.5; });
        for (int row = 1; row <= 60; ++row) {
            TBlobReference value;
            const std::int32_t signature = data.GetNextBlobSignature();
            // The value is written before its row, because the row needs the first block and the
            // signature. The size runs from 25 bytes in row 1 to 1475 in row 59, and row 60 gets
            // 1500 % 1500 = 0, an empty value.
            ASSERT_TRUE(WriteBlobValue(blob, nullptr, value, std::vector<std::uint8_t>(row * 25 % 1500, 9), signature, 0));
            test::InsertRow(data, format, [&](std::vector<std::uint8_t>& record) {
                std::uint8_t reference[4];
                PutI32(reference, value.FirstBlock);
                format.PutField(7, record, reference);
                record[data.FieldDefinitions()[6].Offset] = 1;  // a stored value: not null
                format.PutBlobSignature(7, record, signature);
                format.PutField(3, record, test::Bytes("host" + std::to_string(row % 7)));
            });
        }
        for (std::int32_t number = 1; number <= 60; ++number) {
            TBufferRef slot;
            ASSERT_TRUE(data.ReadRecordSlot(nullptr, number, TBufferedFile::DirectionNone, slot));
            // Row 7 is deleted below, and the index may hold only records that exist.
            if (number == 7) continue;
            index.Tree(0).InsertKey(index.KeyBuilder(0).GetKeyValues(slot->Data()).data(),
                                    static_cast<std::uint32_t>(number));
        }
        TBufferRef seventh;
        ASSERT_TRUE(data.ReadRecordSlot(nullptr, 7, TBufferedFile::DirectionNone, seventh));
        // The reference is read while the row still exists, since it is the only way to the
        // blocks. The blocks, the slot and the record count are then updated one by one; leaving
        // one out would make the healthy table fail its check.
        std::vector<std::uint8_t> reference(4);
        format.GetField(7, seventh->Data(), reference);
        FreeBlobValue(blob, nullptr, {GetI32(reference.data()), format.GetBlobSignature(7, seventh->Data())});
        data.FreeRecordSlot(seventh.As<TRecord>());
        data.DecRecordCount();
        seventh.Release();
        data.FlushBuffers();
        data.WriteHeader(false);
        index.FlushBuffers();
        index.WriteHeader(true);
        index.WriteIndexDefinitions(true);
        blob.FlushBuffers();
        blob.WriteHeader(true);
        blob.CloseFile();
        index.CloseFile();
        data.CloseFile();
        // Read only after all three files are closed, so that the copies hold everything written.
        // The tests rely on this order of the extensions.
        for (const char* extension : {".dat", ".idx", ".blb"}) Pristine.push_back(ReadWholeFile(Base + extension));
    }

    TTempFolder Folder;
    std::string Base = Folder.File("pictures");
    TDataEngine Engine;
    TTestTable Table;
    std::vector<std::vector<std::uint8_t>> Pristine;  // .dat, .idx, .blb
};

TEST_F(ToolDamageTest, HealthyTableChecksCleanAndEachBlobHeaderFindingIsPrintedOnce)
{
    const TToolRun clean = RunLimited(CAIRN_CHECK_PATH, {Base});
    EXPECT_EQ(clean.Status, 0) << clean.Out;
    std::vector<std::uint8_t> blob = Pristine[2];
    PutI32(blob.data() + 25, 999);  // NextFreeBlock beyond the file
    WriteWholeFile(Base + ".blb", blob);
    const TToolRun damaged = RunLimited(CAIRN_CHECK_PATH, {Base});
    EXPECT_EQ(damaged.Status, 1) << damaged.Out;
    const std::string finding = "Invalid free BLOB block pointer in header";
    const std::size_t first = damaged.Out.find(finding);
    ASSERT_NE(first, std::string::npos) << damaged.Out;
    EXPECT_EQ(damaged.Out.find(finding, first + 1), std::string::npos) << damaged.Out;
}

// A BLOB chain the repair cannot mend is reported as such, and neither the
// record nor the value is touched.
TEST_F(ToolDamageTest, RepairReportsABlobChainItCannotMendAndKeepsItsRecord)
{
    std::vector<std::uint8_t> blob = Pristine[2];
    PutU16(blob.data() + 512 + 8, 0xFFFF);  // the Length of block 1, the value of record 1
    WriteWholeFile(Base + ".blb", blob);
    const TToolRun repair = RunLimited(CAIRN_CHECK_PATH, {"--repair", Base});
    EXPECT_EQ(repair.Status, 1) << repair.Out;
    EXPECT_NE(repair.Out.find("for field Picture in record 1, error cannot be fixed"), std::string::npos) << repair.Out;
    const std::size_t slots = 512 + 7 * 768;
    const auto data = ReadWholeFile(Base + ".dat");
    const auto blocks = ReadWholeFile(Base + ".blb");
    EXPECT_TRUE(std::equal(data.begin() + slots, data.end(), Pristine[0].begin() + slots, Pristine[0].end()));
    EXPECT_TRUE(std::equal(blocks.begin() + 512, blocks.end(), blob.begin() + 512, blob.end()));
}

// The inspector walks the trees only where the file holds the pages its
// header counts: a count of 0x7FFFFFFF would size bitmaps of 256 MB.
TEST_F(ToolDamageTest, InspectorWalksNoTreeOfAPageCountBeyondTheFile)
{
    std::vector<std::uint8_t> index = Pristine[1];
    PutU32(index.data() + 29, 0x7FFFFFFF);  // NextEndingPage
    WriteWholeFile(Base + ".idx", index);
    const TToolRun run = RunLimited(CAIRN_INSPECT_PATH, {Base});
    ASSERT_TRUE(run.Exited) << run.Out.substr(0, 3000);
    EXPECT_LE(run.Status, 1) << run.Out.substr(0, 3000);
    EXPECT_NE(run.Out.find("not walked: the header counts more pages than the file holds"), std::string::npos)
        << run.Out.substr(0, 3000);
    EXPECT_LT(run.MaxRssKiB, 160 * 1024);
}

// Damage aimed at the header fields that steer every later computation, at
// random header bytes and at random bytes anywhere; sometimes a cut file.
void Damage(std::vector<std::uint8_t>& Bytes, std::size_t HeaderBytes, const std::vector<std::size_t>& Fields,
            std::mt19937& Random)
{
    const auto pick = [&Random](std::size_t Low, std::size_t High) {
        return std::uniform_int_distribution<std::size_t>(Low, High)(Random);
    };
    static constexpr std::int32_t Extremes[] = {0, -1, 1, std::numeric_limits<std::int32_t>::min(),
                                                std::numeric_limits<std::int32_t>::max(), 65535, 65536};
    // The size is tested before each round because a cut may have shortened the file. Below four
    // bytes the subtraction in the first case would wrap around.
    for (std::size_t damages = pick(1, 4); damages > 0 && Bytes.size() > 8; --damages) {
        // The draw has six equal outcomes. Two of them go to the listed fields, so these are hit
        // twice as often as by any other kind of damage.
        switch (pick(0, 5)) {
        case 0: {
            const std::size_t at = pick(0, std::min(HeaderBytes, Bytes.size()) - 4);
            PutI32(Bytes.data() + at, Extremes[pick(0, std::size(Extremes) - 1)]);
            break;
        }
        case 4:
        case 5: {
            const std::size_t at = Fields[pick(0, Fields.size() - 1)];
            // A field may lie beyond the end after an earlier cut, and is then left alone.
            if (at + 4 <= Bytes.size()) PutI32(Bytes.data() + at, Extremes[pick(0, std::size(Extremes) - 1)]);
            break;
        }
        // The mask is never 0, so this byte changes for certain, while the next case may write the
        // value already there.
        case 1: Bytes[pick(0, std::min(HeaderBytes, Bytes.size()) - 1)] ^= static_cast<std::uint8_t>(pick(1, 255)); break;
        case 2: Bytes[pick(0, Bytes.size() - 1)] = static_cast<std::uint8_t>(pick(0, 255)); break;
        // At least half of the file remains, and the draw may also keep all of it.
        default: Bytes.resize(pick(Bytes.size() / 2, Bytes.size())); break;
        }
    }
}

TEST_F(ToolDamageTest, RandomDamageEndsInFindingsOrErrorsWithinBoundedMemory)
{
    // For the data file this is the 512-byte header and seven field definitions of 768 bytes each.
    const std::size_t headerBytes[] = {512 + 7 * 768, 25088, 512};
    // Counters, sizes and chain heads of the three headers; the definition of
    // the Host field (length, stored size, offset); BLOB block 1's header.
    const std::vector<std::size_t> fields[] = {
        {25, 29, 41, 45, 47, 51, 59, 512 + 2 * 768 + 166, 512 + 2 * 768 + 169, 512 + 2 * 768 + 172},
        {25, 29, 33, 34},
        {25, 29, 512, 516, 520, 522, 526},
    };
    // The fixed seed repeats the same damage in each run with the same library, so a failing trial
    // can be run again.
    std::mt19937 random(20261214);
    for (int trial = 0; trial < 10; ++trial) {
        const std::size_t file = static_cast<std::size_t>(trial % 3);
        for (std::size_t f = 0; f < 3; ++f) {
            // All three files are written anew from the kept copies, so damage does not add up
            // between trials. Trials 0, 3, 6 and 9 hit the data file, the others take turns with
            // the index and the BLOB file.
            std::vector<std::uint8_t> bytes = Pristine[f];
            if (f == file) Damage(bytes, headerBytes[f], fields[f], random);
            WriteWholeFile(Base + std::array{".dat", ".idx", ".blb"}[f], bytes);
        }
        for (const auto& [tool, arguments] :
             {std::pair{CAIRN_CHECK_PATH, std::vector<std::string>{Base}},
              std::pair{CAIRN_INSPECT_PATH, std::vector<std::string>{Base}}}) {
            const TToolRun run = RunLimited(tool, arguments);
            const std::string where = std::string(tool) + " trial " + std::to_string(trial) + "\n" + run.Out.substr(0, 3000);
            // This must come before the next check: a tool ended by a crash or by its alarm has
            // status -1, which would pass as at most 2.
            ASSERT_TRUE(run.Exited) << where;
            // Status 0 is allowed, as the damage may hit bytes that do not matter. A tool that
            // could not be started ends with 127 and fails here.
            EXPECT_LE(run.Status, 2) << where;
            EXPECT_EQ(run.Out.find("Sanitizer"), std::string::npos) << where;
            // The undefined behaviour sanitizer can print its message and let the program go on,
            // so the exit status alone would not show it.
            EXPECT_EQ(run.Out.find("runtime error"), std::string::npos) << where;
            // The limit is 512 MiB, half of what the sanitizer option in SetUp allows before it
            // ends the tool.
            EXPECT_LT(run.MaxRssKiB, 512 * 1024) << where;
        }
    }
}

}  // namespace
}  // namespace cairn::testing

#endif
