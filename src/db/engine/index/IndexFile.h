#pragma once
// TIndexFile: a table's index file (<table>.idx).
//
//   offset  length                            content
//        0     512                            TIndexHeader (IndexHeader.h)
//      512   24576                            32 TIndexDefinition slots of 768 bytes
//    25088   PageSize x (NextEndingPage - 1)  pages 1, 2, ... (Page.h)
//
// Slot 0 is the primary index, slots 1 to IndexCount the secondary ones,
// slot 31 the full-text definition; the other slots are zero. All trees share
// the page space and one free-page chain (IndexTree.h), for which this file
// is the page store: pages come pinned from the block cache.
//
// The page size comes from the data header (SetPageSize before CreateFile or
// OpenFile); the key formats of the slots come from the table's field
// definitions and locale (SetFieldDefinitions), so pages unpack with the
// right key layout. Encipherment (SetCipher): the header, the definition
// block and every page are enciphered as units of their own.
//
// The header and the definitions in memory are the working copies; they
// reach the disk with WriteHeader and WriteIndexDefinitions at the next table
// flush. Not thread-safe: used under its table's locks.

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "db/engine/data/DataFile.h"
#include "db/engine/data/FieldDefinition.h"
#include "db/engine/data/TableCipher.h"
#include "db/engine/data/TableFile.h"
#include "db/engine/file/BufferedFile.h"
#include "db/engine/index/IndexDefinition.h"
#include "db/engine/index/IndexHeader.h"
#include "db/engine/index/IndexTree.h"
#include "db/engine/index/KeyBuilder.h"
#include "db/engine/index/PageStore.h"

namespace cairn {

inline constexpr std::int64_t IndexFileHeaderSize = 25088;
inline constexpr std::size_t IndexDefinitionsSize = IndexSlotCount * IndexDefinitionSize;

class TIndexFile : public TTableFile<TIndexHeader>, public TPageStore {
public:
    using TLog = std::function<void(const std::string&)>;

    TIndexFile(TDataEngine& Engine, TBufferedFileOwner* DataTable);
    ~TIndexFile() override;

    void SetPageSize(std::uint32_t PageSize) { FPageSize = PageSize; }
    std::uint32_t PageSize() const { return FPageSize; }
    // The cipher must outlive this file; null for a plain table.
    void SetCipher(const TTableCipher* Cipher) { FCipher = Cipher; }
    const TTableCipher* Cipher() const { return FCipher; }
    // The table's fields and locale (null: locale 0), from which the key
    // formats of the slots are derived; call again after definitions change.
    void SetFieldDefinitions(std::vector<TFieldDefinition> Fields, const TLocaleCharMap* Locale = nullptr);
    // Page size, cipher, fields and locale from the table's open data file
    // (which must outlive this file).
    void SetTable(const TDataFile& DataFile);

    // --- file and header ---
    void CreateFile() override;
    // Raises 12035 (earlier format), 12036 (unknown version, foreign
    // signature), 8961 (IndexCount above 30).
    void OpenFile() override;
    // Drops the pins of pages still held (callers flush first).
    void CloseFile() override;
    void ReadHeader() override;
    bool WriteHeader(bool Force) override;
    void ClearHeader() override;
    const TIndexHeader& GetHeader() const { return FHeader; }
    // 8961 for any inconsistency of header and definitions.
    void CheckHeader() override;
    bool RepairHeader(TBufferCursor* Cursor, bool VerifyOnly) override;
    bool RepairHeader(bool VerifyOnly, const TLog& Log);

    // --- definitions ---
    void ReadIndexDefinitions();
    bool WriteIndexDefinitions(bool Force);
    bool WriteDefinitions() override { return WriteIndexDefinitions(false); }
    void AddPrimaryIndex(TIndexDefinition Definition);
    void AddSecondaryIndex(TIndexDefinition Definition);
    // Slot 31 with the given text fields (character or MEMO: else 12292).
    void SetFullTextIndex(const std::vector<std::uint16_t>& TextFields);
    void DeleteIndex(std::size_t Slot, bool Adjust);
    // For an index file that was missing and made anew: slot 0 the automatic
    // primary index, no secondary indexes, slot 31 an empty full-text
    // definition, every tree empty; the cursor then rebuilds the primary tree.
    void RedefineAsAutomatic();
    const TIndexDefinition& GetIndexDefinition(std::size_t Slot) const { return FDefinitions.at(Slot); }
    void SetIndexDefinition(std::size_t Slot, const TIndexDefinition& Definition);
    void UpdateIndexDefinition(std::size_t Slot, const TIndexDefinition& Definition);
    bool IndexExists(const std::string& Name) const;
    std::uint8_t IndexCount() const { return FHeader.IndexCount; }
    bool AutoPrimaryIndex() const { return FDefinitions[0].KeyFields[0] == RecordIDFieldNum; }
    // The name errors use for a slot: "Primary" for slot 0.
    std::string IndexDisplayName(std::size_t Slot) const;

    // --- trees ---
    std::uint32_t GetRootPageNumber(std::size_t Slot) const { return FHeader.RootPages.at(Slot); }
    void SetRootPageNumber(std::size_t Slot, std::uint32_t Number);
    std::uint32_t GetDataRootPageNumber(std::size_t Slot) const { return FHeader.DataRootPages.at(Slot); }
    void SetDataRootPageNumber(std::size_t Slot, std::uint32_t Number);
    std::uint32_t GetNextFreePageNumber() const { return FHeader.NextFreePage; }
    void SetNextFreePageNumber(std::uint32_t Number);
    const TKeyFormat& KeyFormat(std::int32_t Slot) const;
    TIndexTree Tree(std::size_t Slot);
    // The builder of the keys of a slot from record buffers (GetKeyValues).
    // KeyPosition of its tree needs key statistics (NoKeyStatistics off).
    TKeyBuilder KeyBuilder(std::size_t Slot) const;

    // --- the page store ---
    TPageRef FetchPage(std::uint32_t Number, const TKeyFormat& Format) override;
    TPageRef AppendPage(const TKeyFormat& Format) override;
    bool CanAppendPages(std::uint32_t Count) const override;
    std::uint32_t PageCount() const override { return static_cast<std::uint32_t>(IOBlocksUsed()); }
    // The whole pages the file holds on disk: a header's count above it is
    // damage, and must not size what a walk of the trees holds.
    std::int64_t PagesInFile() { return std::max<std::int64_t>(0, GetSize() - HeaderSize()) / IOBlockSize(); }
    std::uint16_t PageBufferSize() const override { return static_cast<std::uint16_t>(BufferSize()); }
    std::uint32_t NextFreePage() const override { return FHeader.NextFreePage; }
    void SetNextFreePage(std::uint32_t Number) override { SetNextFreePageNumber(Number); }
    std::uint32_t RootPage(std::size_t Slot) const override { return GetRootPageNumber(Slot); }
    void SetRootPage(std::size_t Slot, std::uint32_t Number) override { SetRootPageNumber(Slot, Number); }
    [[noreturn]] void RaiseError(std::uint16_t Code, const std::string& IndexName = {}) override;

    // --- the buffered file's values ---
    std::unique_ptr<TBuffer> NewBuffer() override;
    // An insert overwrites a leaf and often a node above it in place.
    bool KeepsDiskImages() const override { return true; }
    [[noreturn]] void BuffersCorrupt() override;
    void CheckNewBlock() override;
    void IncIOBlocksUsed() override;
    std::int32_t GetMaxBuffers() override;
    std::uint32_t IOBlockSize() const override { return FPageSize; }
    std::uint32_t BufferSize() const override { return FPageSize - PageHeaderSize; }
    std::int64_t HeaderSize() const override { return IndexFileHeaderSize; }
    std::int32_t IOBlocksUsed() const override { return static_cast<std::int32_t>(FHeader.NextEndingPage) - 1; }
    std::int32_t MRUBuffers() const override { return 2; }
    std::int32_t BufferExpand() const override { return 4; }

protected:
    void ReleasePage(TPage& Page, std::uint32_t Number) override;

private:
    struct TPinnedPage {
        TBufferRef Buffer;
        int Pins = 0;
    };
    void TransferAt(std::int64_t Offset, std::span<std::uint8_t> Bytes, bool Write);
    TPageRef Pin(TBufferRef Buffer, std::uint32_t Number, const TKeyFormat& Format);
    void RebuildKeyFormats();
    void MarkDefinitionsChanged();
    void ValidateKeyFields(const TIndexDefinition& Definition, const std::string& Name);
    [[noreturn]] void RaiseNamed(std::uint16_t Code, const std::string& IndexName, const std::string& FieldName = {});
    friend class TIndexHeaderChecker;

    std::uint32_t FPageSize = 4096;
    const TTableCipher* FCipher = nullptr;
    std::array<TIndexDefinition, IndexSlotCount> FDefinitions{};
    bool FDefinitionsChanged = false;
    std::vector<TFieldDefinition> FFields;
    const TLocaleCharMap* FLocale = nullptr;
    std::array<TKeyFormat, IndexSlotCount> FFormats{};
    TKeyFormat FNoFormat;
    std::map<std::uint32_t, TPinnedPage> FPinned;
};

}  // namespace cairn
