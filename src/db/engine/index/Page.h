#pragma once
// One index page in memory, with its on-disk packing.
//
// On disk a page is the 13-byte header followed by the packed entries (the
// rest of the page zero). In memory every entry is unpacked to KeySize + 10
// bytes: the full key, the 4-byte number (child page or record slot), the
// 4-byte subtree key count, the byte d (leading bytes shared with the previous
// key) and the byte t (trailing zero bytes left out). Entries are numbered
// from 1. Packed entry forms of leaf pages, by compression type:
//
//   0  key, record number                               KeySize + 4 bytes
//   1  d, key[d..], record number                       KeySize - d + 5
//   2  t, key[..KeySize-t], record number               KeySize - t + 5
//   3  d, t, key[d..KeySize-t], record number           KeySize - d - t + 6
//
// For a non-unique index the 4-byte record identifier suffix is never left
// out by t (with compression 3 only while at least 5 bytes follow the d
// shared ones): t then counts the zero bytes before the suffix and the suffix
// follows the shortened key. Interior pages hold key, child page and (unless
// NoKeyStatistics) the subtree key count, never compressed.
//
// Not thread-safe: a page belongs to the tree operation that holds it.

#include <cstdint>
#include <span>
#include <vector>

#include "db/engine/data/ByteCoding.h"
#include "db/engine/index/KeyFormat.h"
#include "db/engine/index/PageHeader.h"

namespace cairn {

class TPage {
public:
    TPage() = default;

    // Empties the page and takes the key parameters of an index.
    void Initialize(const TKeyFormat& Format, std::uint16_t BufferSize);
    // Unpacks a disk image of BufferSize + 13 bytes. Returns false (leaving
    // the page empty) when the image is inconsistent: the caller reports
    // corruption.
    [[nodiscard]] bool Read(std::span<const std::uint8_t> Image);
    // Packs the page into BufferSize + 13 bytes.
    void Write(std::span<std::uint8_t> Image) const;

    std::uint8_t PageType() const { return FHeader.PageType; }
    void SetPageType(std::uint8_t Type);
    bool IsLeaf() const { return FHeader.PageType == ptLeaf || FHeader.PageType == ptRootLeaf; }
    bool IsRoot() const { return FHeader.PageType == ptRootLeaf || FHeader.PageType == ptRootInterior; }
    int NumberOfKeys() const { return static_cast<int>(FCount); }
    std::uint32_t LeftNumber() const { return FHeader.LeftNumber; }
    std::uint32_t RightNumber() const { return FHeader.RightNumber; }
    void SetLeftNumber(std::uint32_t Number);
    void SetRightNumber(std::uint32_t Number);
    std::uint16_t CompressedSize() const { return FHeader.CompressedSize; }
    std::uint32_t PackedSize() const { return FPackedSize; }
    int MaximumKeys() const;
    std::uint16_t KeySize() const { return FKeySize; }
    bool KeyUnique() const { return FKeyUnique; }
    std::uint8_t KeyCompressionType() const { return FKeyCompressionType; }
    bool NoKeyStatistics() const { return FNoKeyStatistics; }
    std::uint16_t BufferSize() const { return FBufferSize; }
    bool IsDirty() const { return FIsDirty; }
    void ClearDirty() { FIsDirty = false; }

    const std::uint8_t* GetKey(int Entry) const { return EntryAt(Entry); }
    // Inline: a leaf is read out entry by entry each time a cursor moves onto it.
    std::uint32_t GetRecordNumber(int Entry) const { return GetU32(EntryAt(Entry) + FKeySize); }
    void SetRecordNumber(int Entry, std::uint32_t Number);
    std::uint8_t LeadingBytes(int Entry) const { return EntryAt(Entry)[FKeySize + 8]; }
    std::uint8_t TrailingBytes(int Entry) const { return EntryAt(Entry)[FKeySize + 9]; }

    // Subtree key counts: 1 on leaves; setters do nothing on leaves or
    // without key statistics.
    std::uint32_t GetLowerKeyCount(int Entry) const;
    void SetLowerKeyCount(int Entry, std::uint32_t Count);
    void IncLowerKeyCount(int Entry) { SetLowerKeyCount(Entry, GetLowerKeyCount(Entry) + 1); }
    void DecLowerKeyCount(int Entry) { SetLowerKeyCount(Entry, GetLowerKeyCount(Entry) - 1); }
    std::uint32_t GetPageKeyCount(int Entry) const;  // keys below the entries before Entry
    std::uint32_t TotalLowerKeyCount() const;

    // Inserts after entry After (0: in front); returns the new entry's number.
    int InsertKey(const std::uint8_t* Key, std::uint32_t Number, std::uint32_t LowerCount, int After);
    void UpdateKey(const std::uint8_t* Key, int Entry);
    void DeleteKey(int Entry);
    bool PageDataOverflowed() const;

    // Moves the last Count entries to the front of Right / the first Count
    // entries to the end of Left (same index); compression bytes are redone.
    void MoveTailTo(TPage& Right, int Count);
    void MoveHeadTo(TPage& Left, int Count);
    // Last entry not greater than Key (0 when all are greater), and whether it is equal.
    int Search(const TKeyFormat& Format, const std::uint8_t* Key, bool& Equal) const;

    // Free-chain use: drops every entry and resets the header except RightNumber.
    void Clear();

private:
    std::size_t EntrySize() const { return std::size_t{FKeySize} + 10; }
    std::uint8_t* EntryAt(int Entry) { return FEntries.data() + (Entry - 1) * EntrySize(); }
    const std::uint8_t* EntryAt(int Entry) const { return FEntries.data() + (Entry - 1) * EntrySize(); }
    bool Compressed() const { return IsLeaf() && FKeyCompressionType != kcNone; }
    std::uint32_t PackedEntrySize(int Entry) const;
    void ComputeCompression(int Entry);  // d and t of one entry from its predecessor
    void RecomputeAll();
    void Touch() { FIsDirty = true; }
    bool ReadEntries(const std::uint8_t* Data, std::size_t Available);

    TPageHeader FHeader;
    std::uint16_t FKeySize = 0;
    bool FKeyUnique = true;
    std::uint8_t FKeyCompressionType = kcNone;
    bool FNoKeyStatistics = false;
    std::uint16_t FBufferSize = 0;
    std::uint32_t FCount = 0;
    std::uint32_t FPackedSize = 0;  // sum of packed entry sizes (compressed leaves)
    std::vector<std::uint8_t> FEntries;
    std::vector<std::uint8_t> FRawData;  // type 4 pages
    bool FIsDirty = false;
};

}  // namespace cairn
