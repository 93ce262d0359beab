#pragma once
// A BLOB file on disk in a fresh folder, with helpers to write and read values
// and to look at or damage the file's bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/engine/blob/BlobFile.h"
#include "db/engine/blob/BlobValue.h"
#include "db/engine/core/DataEngine.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/file/FileTestSupport.h"

namespace cairn::test {

class BlobFileTest : public ::testing::Test {
protected:
    static constexpr std::int32_t BlockSize = 512;
    static constexpr std::size_t DataPerBlock = BlockSize - 18;

    void SetUp() override { Table.FExclusive = true; }

    std::unique_ptr<TBlobFile> Create(std::int32_t blockSize = BlockSize)
    {
        auto file = std::make_unique<TBlobFile>(Engine, &Table, blockSize);
        file->SetFileName(Path);
        file->SetCipher(Cipher);
        file->CreateFile();
        file->WriteHeader(true);
        file->InitializeBuffers();
        return file;
    }

    std::unique_ptr<TBlobFile> Open(std::int32_t blockSize = BlockSize)
    {
        auto file = std::make_unique<TBlobFile>(Engine, &Table, blockSize);
        file->SetFileName(Path);
        file->SetCipher(Cipher);
        file->OpenFile();
        return file;
    }

    // Writes the queued blocks and the header, as a table flush does.
    static void Flush(TBlobFile& file)
    {
        file.FlushBuffers();
        file.WriteHeader(false);
    }

    TBlobReference Write(TBlobFile& file, const std::vector<std::uint8_t>& value, std::int32_t signature,
                         TBlobReference reference = {}, std::uint8_t compression = 0)
    {
        EXPECT_TRUE(WriteBlobValue(file, &Cursor, reference, value, signature, compression));
        return reference;
    }

    std::vector<std::uint8_t> Read(TBlobFile& file, const TBlobReference& reference, std::uint8_t compression = 0)
    {
        std::vector<std::uint8_t> value;
        EXPECT_EQ(ReadBlobValue(file, &Cursor, reference, compression, value), TBlobReadStatus::Read);
        return value;
    }

    // Bytes 0, 1, 2 ... (mod 251, so no block repeats another).
    static std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed = 0)
    {
        std::vector<std::uint8_t> value(size);
        for (std::size_t i = 0; i < size; ++i) value[i] = static_cast<std::uint8_t>((i + seed) % 251);
        return value;
    }

    std::vector<std::uint8_t> Bytes() const { return testing::ReadWholeFile(Path); }
    static std::size_t BlockOffset(std::int32_t number) { return 512 + (number - 1) * std::size_t{BlockSize}; }

    // Rewrites one 32-bit field of a block (at `field`, an offset in the
    // block header) or of the header (block 0) in the file on disk.
    void Patch(std::int32_t block, std::size_t field, std::int32_t value)
    {
        std::vector<std::uint8_t> bytes = Bytes();
        PutI32(bytes.data() + (block == 0 ? 0 : BlockOffset(block)) + field, value);
        testing::WriteWholeFile(Path, bytes);
    }

    testing::TTempFolder Folder;
    std::string Path = Folder.File("pictures.blb");
    TDataEngine Engine;
    testing::TTestTable Table;
    testing::TTestCursor Cursor;
    const TTableCipher* Cipher = nullptr;
};

}  // namespace cairn::test
