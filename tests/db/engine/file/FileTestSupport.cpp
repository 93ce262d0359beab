/*
 * Supplies what the file-layer tests share: a folder of their own, whole-file reads and writes, a
 * shell runner, a converter from engine exceptions to codes, and a small block file. The block
 * file keeps its stamp and block count in memory, and ReadHeader and WriteHeader move them to and
 * from the first eight bytes on disk. When a log is attached, its header, definition and block
 * writes append to the same list, so a test can check their order. The fixture's constructor puts
 * the fault-injecting file system under the engine's registry before a test opens anything.
 */
#include "FileTestSupport.h"

#include "db/engine/core/ErrorCodes.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace cairn::testing {

TTempFolder::TTempFolder()
{
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test there is no test info, so a fixed name stands in. Parameterised test
    // names contain slashes, which would otherwise become subfolders.
    std::string name = info != nullptr ? info->name() : "x";
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    FPath = (std::filesystem::temp_directory_path() / ("cairn-file-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + name))
                .string();
    // Process ids come round again, so a folder left by an earlier run may bear the same name.
    // Clearing it first gives the test an empty one.
    std::filesystem::remove_all(FPath);
    std::filesystem::create_directories(FPath);
    // The trailing slash lets File() build a path by plain appending.
    FPath += '/';
}

TTempFolder::~TTempFolder()
{
    // A test may have taken permissions off the folder, which would block the removal, so they are
    // restored first. The error_code overloads keep the destructor from throwing.
    std::error_code ignored;
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(FPath, ignored);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& Path)
{
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWholeFile(const std::string& Path, const std::vector<std::uint8_t>& Bytes)
{
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

TRun RunTool(const std::string& Tool, const std::string& Arguments)
{
    TRun Result;
    // The command goes through the shell, so quoting and expansion in the arguments follow shell
    // rules.
    FILE* Pipe = popen((Tool + " " + Arguments + " 2>&1").c_str(), "r");
    if (Pipe == nullptr) return Result;
    std::array<char, 4096> Chunk{};
    while (const std::size_t n = std::fread(Chunk.data(), 1, Chunk.size(), Pipe)) Result.Out.append(Chunk.data(), n);
    const int Status = pclose(Pipe);
    Result.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return Result;
}

std::uint16_t ErrorCodeOf(const std::function<void()>& Action)
{
    // Only engine errors become codes. Any other exception passes through and fails the test.
    try {
        Action();
    } catch (const ECairnEngineError& e) {
        return e.ErrorCode();
    }
    return 0;
}

TTestBlockFile::TTestBlockFile(TDataEngine& DataEngine, TBufferedFileOwner* Table,
                               std::uint32_t BlockSize, std::int64_t HeaderSize)
    : TBufferedFile(DataEngine, Table), FBlockSize(BlockSize), FHeaderSize(HeaderSize)
{
}

void TTestBlockFile::BuffersCorrupt()
{
    TErrorNames names;
    names.TableName = TableName();
    DataEngine().RaiseError(CAIRN_FILECORRUPT, names);
}

void TTestBlockFile::ReadHeader()
{
    std::uint8_t bytes[8] = {};
    TFileSectionLock section(*this);
    Seek(0, 0);
    Read(bytes, sizeof bytes);
    // Both numbers are stored low byte first: 01 02 00 00 reads as 1 + 2 * 256 = 513.
    FStamp = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24;
    FBlocksUsed = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24;
    FHeaderDirty = false;
}

bool TTestBlockFile::WriteHeader(bool Force)
{
    if (!Force && !FHeaderDirty)
        return false;
    // Each header write raises the stamp, and that is how CheckForChanges on another handle
    // notices it. The header size must be at least 8 to hold both numbers.
    ++FStamp;
    std::vector<std::uint8_t> header(static_cast<std::size_t>(FHeaderSize), 0);
    for (int i = 0; i < 4; ++i) {
        header[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(FStamp >> (8 * i));
        header[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(FBlocksUsed >> (8 * i));
    }
    {
        TFileSectionLock section(*this);
        Seek(0, 0);
        Write(header.data(), header.size());
    }
    FHeaderDirty = false;
    if (FLog != nullptr)
        FLog->push_back(FLogName + " header");
    return true;
}

void TTestBlockFile::UpdateHeaderStamp()
{
    // Only memory changes here. The later WriteHeader raises the stamp once more, so a stamp of 5
    // becomes 6 now and 7 on disk.
    ++FStamp;
    FHeaderDirty = true;
}

bool TTestBlockFile::CheckForChanges()
{
    // ReadHeader overwrites the stamp, block count and dirty flag, so the old stamp is kept first.
    // Header changes not yet written are lost.
    const std::int32_t before = FStamp;
    ReadHeader();
    return before != FStamp;
}

bool TTestBlockFile::WriteDefinitions()
{
    if (!FDefinitionsDirty)
        return false;
    // No definitions go to disk. The flag and the log entry are enough to show when a flush would
    // write them.
    FDefinitionsDirty = false;
    if (FLog != nullptr)
        FLog->push_back(FLogName + " definitions");
    return true;
}

namespace {

// Logs each disk image it produces (one per block written).
class TLoggedBuffer final : public TBuffer {
public:
    TLoggedBuffer(TTestBlockFile& File) : TBuffer(File, File.BufferSize()), FFile(File) {}
    void Write(std::span<std::uint8_t> DiskImage) override
    {
        TBuffer::Write(DiskImage);
        if (FFile.FLog != nullptr)
            FFile.FLog->push_back(FFile.FLogName + " block");
    }

private:
    TTestBlockFile& FFile;
};

}  // namespace

std::unique_ptr<TBuffer> TTestBlockFile::NewBuffer()
{
    return std::make_unique<TLoggedBuffer>(*this);
}

void TTestBlockFile::CreateWithBlocks(const std::string& Path, std::int32_t Blocks)
{
    SetFileName(Path);
    CreateFile();
    FBlocksUsed = Blocks;
    WriteHeader(true);
    std::vector<std::uint8_t> block(FBlockSize);
    // The forced header write leaves the position right behind the header, so the blocks follow
    // without a seek. With the default sizes block 2 starts at 128 + 64 = 192. The fill byte
    // wraps, so block 256 would hold zeros.
    for (std::int32_t n = 1; n <= Blocks; ++n) {
        std::fill(block.begin(), block.end(), static_cast<std::uint8_t>(n));
        Write(block.data(), block.size());
    }
    InitializeBuffers();
}

FileLayerTest::FileLayerTest() : FRegistry(FEngine.Service<TFileRegistry>())
{
    // The fault injector is declared before the engine in the fixture and is therefore destroyed
    // after it, so the registry's file system outlives its user.
    FRegistry.SetFileSystem(FFaults);
}

}  // namespace cairn::testing
