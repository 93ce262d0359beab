#pragma once
// Shared fixtures of the file-layer tests: a fresh folder per test, an engine
// whose disk files pass through a fault-injecting (and counting) file system,
// a small block file, and hand-made table and cursor objects.

#include "db/engine/core/DataEngine.h"
#include "db/engine/file/BufferedFile.h"
#include "db/engine/file/FileRegistry.h"
#include "platform/files/FaultInjectingFileSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cairn::testing {

// A folder unique to this process and test, removed afterwards.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    const std::string& Path() const { return FPath; }
    std::string File(const std::string& Name) const { return FPath + Name; }

private:
    std::string FPath;
};

std::vector<std::uint8_t> ReadWholeFile(const std::string& Path);
void WriteWholeFile(const std::string& Path, const std::vector<std::uint8_t>& Bytes);

// A command-line tool run as users run it: its exit status (-1 when it did
// not exit) and what it wrote to standard output and standard error.
struct TRun {
    int Status = -1;
    std::string Out;
};
TRun RunTool(const std::string& Tool, const std::string& Arguments);

// Runs `Action` and returns the engine error code it raised (0 for none).
std::uint16_t ErrorCodeOf(const std::function<void()>& Action);

class TTestTable final : public TBufferedFileOwner {
public:
    std::string TableName() const override { return "harrowtest"; }
    std::string ProperDataDirectoryName() const override { return "testdb"; }
    bool Exclusive() const override { return FExclusive; }
    bool ReadOnly() const override { return FReadOnly; }
    bool InTransaction() const override { return FInTransaction; }
    bool WrittenTo() const override { return FWrittenTo; }
    void SetWrittenTo() override { FWrittenTo = true; }
    bool ForceBufferFlush() const override { return FForceBufferFlush; }
    bool StrictChangeDetection() const override { return FStrictChangeDetection; }

    bool FExclusive = false;
    bool FReadOnly = false;
    bool FInTransaction = false;
    bool FWrittenTo = false;
    bool FForceBufferFlush = false;
    bool FStrictChangeDetection = false;
};

class TTestCursor final : public TBufferCursor {
public:
    bool ReadLockTable() override
    {
        ++FReadLocks;
        return FReportChange;
    }
    bool FReportChange = false;
    int FReadLocks = 0;
};

// Blocks of `BlockSize` bytes after a `HeaderSize`-byte header whose first
// four bytes hold the update stamp and the next four the blocks used.
class TTestBlockFile final : public TBufferedFile {
public:
    TTestBlockFile(TDataEngine& DataEngine, TBufferedFileOwner* Table, std::uint32_t BlockSize = 64,
                   std::int64_t HeaderSize = 128);

    std::unique_ptr<TBuffer> NewBuffer() override;
    [[noreturn]] void BuffersCorrupt() override;
    // The header counts the blocks: a new one changes it, as in the table files.
    void IncIOBlocksUsed() override
    {
        ++FBlocksUsed;
        FHeaderDirty = true;
    }
    std::int32_t GetMaxBuffers() override { return FMaxBuffersSetting; }
    std::uint32_t IOBlockSize() const override { return FBlockSize; }
    std::uint32_t BufferSize() const override { return FBlockSize; }
    std::int64_t HeaderSize() const override { return FHeaderSize; }
    std::int32_t IOBlocksUsed() const override { return FBlocksUsed; }
    std::int32_t LastUpdateStamp() const override { return FStamp; }
    std::int32_t MRUBuffers() const override { return 4; }
    std::int32_t BufferExpand() const override { return FExpand; }
    std::int32_t GetReadAheadCount(TBufferCursor*, std::uint8_t) override { return FReadAhead; }
    void ReadHeader() override;
    bool WriteHeader(bool Force) override;
    void UpdateHeaderStamp() override;
    void CheckHeader() override {}
    bool RepairHeader(TBufferCursor*, bool) override { return true; }
    bool CheckForChanges() override;
    bool WriteDefinitions() override;
    bool KeepsDiskImages() const override { return FKeepDiskImages; }

    // Creates the file with `Blocks` blocks, block N filled with the byte N.
    void CreateWithBlocks(const std::string& Path, std::int32_t Blocks);

    std::uint32_t FBlockSize;
    std::int64_t FHeaderSize;
    std::int32_t FBlocksUsed = 0;
    std::int32_t FStamp = 0;
    bool FHeaderDirty = false;
    bool FDefinitionsDirty = false;
    std::int32_t FMaxBuffersSetting = 16;
    std::int32_t FExpand = 4;
    bool FKeepDiskImages = false;
    std::int32_t FReadAhead = 1;
    // Every block, header and definition write, in order: FLogName + " block",
    // FLogName + " header", FLogName + " definitions".
    std::vector<std::string>* FLog = nullptr;
    std::string FLogName;
};

// An engine whose disk files go through `Faults` (which counts transfers).
class FileLayerTest : public ::testing::Test {
protected:
    FileLayerTest();

    TTempFolder FFolder;
    harrowmark::platform::TFaultInjectingFileSystem FFaults{harrowmark::platform::SystemFileSystem()};
    TDataEngine FEngine;
    TFileRegistry& FRegistry;
};

}  // namespace cairn::testing
