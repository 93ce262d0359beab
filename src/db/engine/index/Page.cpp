/*
 * Edits the unpacked entries of one index page while tracking the size they would have when
 * packed. Entries lie back to back in one array of fixed-size slots, so inserting and deleting
 * shift the ones behind. On compressed leaves each edit also renews the d and t bytes and the
 * packed total; as d depends on the key before, a changed entry affects its successor too. Edits
 * do not check for room: a caller inserts first and then asks PageDataOverflowed.
 */
#include "db/engine/index/Page.h"

#include <algorithm>
#include <cstring>

#include "db/engine/data/ByteCoding.h"

namespace cairn {

namespace {
constexpr std::uint8_t MaxCompressionBytes = 254;
}

void TPage::Initialize(const TKeyFormat& Format, std::uint16_t BufferSize)
{
    FHeader = {};
    FKeySize = Format.KeySize;
    FKeyUnique = Format.KeyUnique;
    FKeyCompressionType = Format.KeyCompressionType;
    FNoKeyStatistics = Format.NoKeyStatistics;
    FBufferSize = BufferSize;
    FCount = 0;
    FPackedSize = 0;
    FEntries.clear();
    FRawData.clear();
    Touch();
}

void TPage::Clear()
{
    const std::uint32_t Right = FHeader.RightNumber;
    FHeader = {};
    FHeader.RightNumber = Right;
    FCount = 0;
    FPackedSize = 0;
    FEntries.clear();
    FRawData.clear();
    Touch();
}

void TPage::SetPageType(std::uint8_t Type)
{
    if (FHeader.PageType == Type) return;
    FHeader.PageType = Type;
    RecomputeAll();  // leaf and interior entries pack differently
    Touch();
}

void TPage::SetLeftNumber(std::uint32_t Number)
{
    FHeader.LeftNumber = Number;
    Touch();
}

void TPage::SetRightNumber(std::uint32_t Number)
{
    FHeader.RightNumber = Number;
    Touch();
}

int TPage::MaximumKeys() const
{
    const bool Statistics = !IsLeaf() && !FNoKeyStatistics;
    // Counts unpacked keys: with a buffer of 1011 and KeySize 20, a leaf takes 1011 / 24 = 42 and
    // an interior page with statistics 1011 / 28 = 36. A compressed leaf may hold more, so its
    // overflow is judged by bytes instead.
    return FBufferSize / (FKeySize + (Statistics ? 8 : 4));
}

bool TPage::PageDataOverflowed() const
{
    if (Compressed()) return FPackedSize > FBufferSize;
    return NumberOfKeys() > MaximumKeys();
}

void TPage::SetRecordNumber(int Entry, std::uint32_t Number)
{
    PutU32(EntryAt(Entry) + FKeySize, Number);
    Touch();
}

std::uint32_t TPage::GetLowerKeyCount(int Entry) const
{
    if (IsLeaf()) return 1;
    return GetU32(EntryAt(Entry) + FKeySize + 4);
}

void TPage::SetLowerKeyCount(int Entry, std::uint32_t Count)
{
    if (IsLeaf() || FNoKeyStatistics) return;
    PutU32(EntryAt(Entry) + FKeySize + 4, Count);
    Touch();
}

std::uint32_t TPage::GetPageKeyCount(int Entry) const
{
    std::uint32_t Count = 0;
    // Entry itself is left out: for counts 5, 7, 4, entry 3 gives 12, and passing NumberOfKeys() +
    // 1 gives the full 16.
    for (int i = 1; i < Entry; ++i) Count += GetLowerKeyCount(i);
    return Count;
}

std::uint32_t TPage::TotalLowerKeyCount() const { return GetPageKeyCount(NumberOfKeys() + 1); }

std::uint32_t TPage::PackedEntrySize(int Entry) const
{
    const std::uint32_t K = FKeySize;
    if (!Compressed()) return K + (IsLeaf() || FNoKeyStatistics ? 4 : 8);
    const std::uint32_t D = LeadingBytes(Entry), T = TrailingBytes(Entry);
    switch (FKeyCompressionType) {
    case kcDuplicateBytes: return K - D + 5;
    case kcTrailingZeros: return K - T + 5;
    // With K 10, D 3 and T 2 this is 11 bytes against 14 uncompressed; with nothing shared or
    // trimmed it is 16, so compression can cost space.
    default: return K - D - T + 6;
    }
}

void TPage::ComputeCompression(int Entry)
{
    std::uint8_t* E = EntryAt(Entry);
    const std::size_t K = FKeySize;
    std::size_t D = 0, T = 0;
    if (Compressed()) {
        const bool Leading = FKeyCompressionType == kcDuplicateBytes || FKeyCompressionType == kcFull;
        const bool Trailing = FKeyCompressionType == kcTrailingZeros || FKeyCompressionType == kcFull;
        if (Leading && Entry > 1) {
            const std::uint8_t* Previous = EntryAt(Entry - 1);
            const std::size_t Limit = std::min<std::size_t>(K, MaxCompressionBytes);
            while (D < Limit && Previous[D] == E[D]) ++D;
        }
        if (Trailing) {
            // With kcFull, K 12 and D 7 the suffix is kept apart (12 >= 12) and zeros are counted
            // back from byte 8; with D 8 it is not, and the count starts at the key's end.
            const bool Suffix = !FKeyUnique && K >= D + (FKeyCompressionType == kcFull ? 5 : 4);
            std::size_t End = Suffix ? K - 4 : K;
            // Stopping at D keeps the shared and trimmed parts from overlapping, so K - D - T
            // cannot go below zero.
            while (End > D && T < MaxCompressionBytes && E[End - 1] == 0) {
                --End;
                ++T;
            }
        }
    }
    E[K + 8] = static_cast<std::uint8_t>(D);
    E[K + 9] = static_cast<std::uint8_t>(T);
}

void TPage::RecomputeAll()
{
    FPackedSize = 0;
    for (int i = 1; i <= NumberOfKeys(); ++i) {
        ComputeCompression(i);
        if (Compressed()) FPackedSize += PackedEntrySize(i);
    }
    // The header field has 16 bits, and a page may be overfull until its caller reacts;
    // FPackedSize keeps the exact sum.
    FHeader.CompressedSize = static_cast<std::uint16_t>(std::min<std::uint32_t>(FPackedSize, 0xFFFF));
}

// After runs from 0 to NumberOfKeys(). Key must not point into this page, since making room moves
// the entries or reallocates them.
int TPage::InsertKey(const std::uint8_t* Key, std::uint32_t Number, std::uint32_t LowerCount, int After)
{
    const int Entry = After + 1;
    FEntries.insert(FEntries.begin() + static_cast<std::ptrdiff_t>(After * EntrySize()), EntrySize(), 0);
    ++FCount;
    std::uint8_t* E = EntryAt(Entry);
    std::memcpy(E, Key, FKeySize);
    PutU32(E + FKeySize, Number);
    PutU32(E + FKeySize + 4, (IsLeaf() || FNoKeyStatistics) ? 0 : LowerCount);
    if (Compressed()) {
        // The successor still carries its old d and t, so its old size must come off before they
        // are recomputed against the new key. FCount is already raised, so this test means that a
        // successor exists.
        if (Entry < NumberOfKeys()) FPackedSize -= PackedEntrySize(Entry + 1);
        ComputeCompression(Entry);
        FPackedSize += PackedEntrySize(Entry);
        if (Entry < NumberOfKeys()) {
            ComputeCompression(Entry + 1);
            FPackedSize += PackedEntrySize(Entry + 1);
        }
        FHeader.CompressedSize = static_cast<std::uint16_t>(std::min<std::uint32_t>(FPackedSize, 0xFFFF));
    }
    Touch();
    return Entry;
}

void TPage::UpdateKey(const std::uint8_t* Key, int Entry)
{
    std::memcpy(EntryAt(Entry), Key, FKeySize);
    if (Compressed()) {
        for (int i = Entry; i <= std::min(Entry + 1, NumberOfKeys()); ++i) {
            // The old size is read from the stored d and t, so it has to be subtracted before
            // ComputeCompression overwrites them.
            FPackedSize -= PackedEntrySize(i);
            ComputeCompression(i);
            FPackedSize += PackedEntrySize(i);
        }
        FHeader.CompressedSize = static_cast<std::uint16_t>(std::min<std::uint32_t>(FPackedSize, 0xFFFF));
    }
    Touch();
}

void TPage::DeleteKey(int Entry)
{
    // Both sizes come off before the erase, while the entries still have their old numbers.
    // Deleting an entry just inserted thus restores the previous packed total, which TTreeLoader
    // relies on when an entry does not fit.
    if (Compressed()) {
        FPackedSize -= PackedEntrySize(Entry);
        if (Entry < NumberOfKeys()) FPackedSize -= PackedEntrySize(Entry + 1);
    }
    const auto Start = FEntries.begin() + static_cast<std::ptrdiff_t>((Entry - 1) * EntrySize());
    FEntries.erase(Start, Start + static_cast<std::ptrdiff_t>(EntrySize()));
    --FCount;
    if (Compressed()) {
        // The successor has moved into this number and now follows a different key; after deleting
        // the last entry there is none.
        if (Entry <= NumberOfKeys()) {
            ComputeCompression(Entry);
            FPackedSize += PackedEntrySize(Entry);
        }
        FHeader.CompressedSize = static_cast<std::uint16_t>(std::min<std::uint32_t>(FPackedSize, 0xFFFF));
    }
    Touch();
}

void TPage::MoveTailTo(TPage& Right, int Count)
{
    const auto Split = FEntries.end() - static_cast<std::ptrdiff_t>(Count * EntrySize());
    Right.FEntries.insert(Right.FEntries.begin(), Split, FEntries.end());
    FEntries.erase(Split, FEntries.end());
    FCount -= Count;
    Right.FCount += Count;
    // Entry 1 has no predecessor and so d 0. The first entry moved loses its predecessor and
    // Right's former first entry gains one, so both pages are redone.
    RecomputeAll();
    Right.RecomputeAll();
    Touch();
    Right.Touch();
}

// This changes the page's own first key, while MoveTailTo changes that of Right; entries above
// that repeat a first key are not updated here, nor are page links.
void TPage::MoveHeadTo(TPage& Left, int Count)
{
    const auto Split = FEntries.begin() + static_cast<std::ptrdiff_t>(Count * EntrySize());
    Left.FEntries.insert(Left.FEntries.end(), FEntries.begin(), Split);
    FEntries.erase(FEntries.begin(), Split);
    FCount -= Count;
    Left.FCount += Count;
    RecomputeAll();
    Left.RecomputeAll();
    Touch();
    Left.Touch();
}

int TPage::Search(const TKeyFormat& Format, const std::uint8_t* Key, bool& Equal) const
{
    int Low = 1, High = NumberOfKeys(), Result = 0;
    Equal = false;
    while (Low <= High) {
        const int Middle = Low + (High - Low) / 2;
        const int Compared = CompareKeys(Format, EntryAt(Middle), Key);
        if (Compared == 0) {
            Equal = true;
            return Middle;
        }
        if (Compared < 0) {
            // Result is the last entry known to be smaller. For keys 10, 20, 30 and a search for
            // 25, entry 2 is smaller, entry 3 is greater, and 2 is returned with Equal false.
            Result = Middle;
            Low = Middle + 1;
        } else {
            High = Middle - 1;
        }
    }
    return Result;
}

}  // namespace cairn
