// Packing and unpacking of index pages (TPage::Read and TPage::Write).

#include <algorithm>
#include <cstring>

#include "db/engine/data/ByteCoding.h"
#include "db/engine/index/Page.h"

namespace cairn {

namespace {

// Which prefix bytes precede each packed key; d comes before t when both are present.
struct TPackedForm {
    bool Leading = false;   // a d byte is stored
    bool Trailing = false;  // a t byte is stored
};

TPackedForm FormOf(std::uint8_t Compression)
{
    return {Compression == kcDuplicateBytes || Compression == kcFull,
            Compression == kcTrailingZeros || Compression == kcFull};
}

// True when the record identifier suffix is kept after the shortened key.
bool KeepsSuffix(bool Unique, std::uint8_t Compression, std::size_t KeySize, std::size_t D)
{
    // Without a t byte the key's tail is stored whole, so the suffix needs no separate handling.
    if (Unique || !FormOf(Compression).Trailing) return false;
    return KeySize >= D + (Compression == kcFull ? 5 : 4);
}

}  // namespace

// Packs entries in the order ReadEntries walks them. The key count comes from FCount, since
// inserts and deletes do not maintain the one in FHeader.
void TPage::Write(std::span<std::uint8_t> Image) const
{
    std::fill(Image.begin(), Image.end(), std::uint8_t{0});
    TPageHeader Header = FHeader;
    Header.NumberOfKeys = static_cast<std::uint16_t>(FCount);
    Header.CompressedSize = Compressed() ? static_cast<std::uint16_t>(FPackedSize) : 0;
    EncodePageHeader(Header, Image.data());
    std::uint8_t* Out = Image.data() + PageHeaderSize;
    if (FHeader.PageType == ptData) {
        std::copy_n(FRawData.begin(), std::min(FRawData.size(), Image.size() - PageHeaderSize), Out);
        return;
    }
    const std::size_t K = FKeySize;
    // Interior pages are written plain even when the index compresses its leaves.
    const TPackedForm Form = FormOf(Compressed() ? FKeyCompressionType : std::uint8_t{kcNone});
    const std::uint8_t* End = Image.data() + Image.size();
    for (int i = 1; i <= NumberOfKeys(); ++i) {
        const std::uint8_t* E = EntryAt(i);
        // The tree splits overflowing pages before they are written; never
        // write past the image should one slip through.
        if (static_cast<std::size_t>(End - Out) < PackedEntrySize(i)) break;
        if (!Compressed()) {
            const std::size_t Size = K + (IsLeaf() || FNoKeyStatistics ? 4 : 8);
            std::memcpy(Out, E, Size);
            Out += Size;
            continue;
        }
        const std::size_t D = Form.Leading ? LeadingBytes(i) : 0, T = Form.Trailing ? TrailingBytes(i) : 0;
        if (Form.Leading) *Out++ = static_cast<std::uint8_t>(D);
        if (Form.Trailing) *Out++ = static_cast<std::uint8_t>(T);
        const bool Suffix = KeepsSuffix(FKeyUnique, FKeyCompressionType, K, D);
        // For a non-unique 10-byte key under full compression with d = 2 and t = 1, KeyEnd is 6 -
        // 1 = 5. Three key bytes, the suffix and the record number follow the two prefix bytes, 13
        // in all, matching PackedEntrySize.
        const std::size_t KeyEnd = (Suffix ? K - 4 : K) - T;
        std::memcpy(Out, E + D, KeyEnd - D);
        Out += KeyEnd - D;
        if (Suffix) {
            std::memcpy(Out, E + K - 4, 4);
            Out += 4;
        }
        std::memcpy(Out, E + K, 4);
        Out += 4;
    }
}

// Needs the key layout and buffer size from Initialize. The page ends up clean, and on failure it
// has no entries, though a decoded header stays in place.
bool TPage::Read(std::span<const std::uint8_t> Image)
{
    FEntries.clear();
    FRawData.clear();
    FCount = 0;
    FPackedSize = 0;
    FIsDirty = false;
    if (Image.size() < PageHeaderSize) return false;
    FHeader = DecodePageHeader(Image.data());
    const std::size_t Available = std::min<std::size_t>(Image.size() - PageHeaderSize, FBufferSize);
    if (FHeader.PageType > ptData) return false;
    if (FHeader.PageType == ptData) {
        FRawData.assign(Image.begin() + PageHeaderSize, Image.begin() + PageHeaderSize + Available);
        return true;
    }
    // Tested before the key size, so an empty page can be read without a key layout.
    if (FHeader.NumberOfKeys == 0) return FHeader.CompressedSize == 0;
    if (FKeySize == 0) return false;
    if (!ReadEntries(Image.data() + PageHeaderSize, Available)) {
        FEntries.clear();
        FCount = 0;
        FPackedSize = 0;
        return false;
    }
    return true;
}

bool TPage::ReadEntries(const std::uint8_t* Data, std::size_t Available)
{
    const std::size_t K = FKeySize;
    const std::size_t Count = FHeader.NumberOfKeys;
    const TPackedForm Form = FormOf(FKeyCompressionType);
    const std::size_t Prefix = (Form.Leading ? 1 : 0) + (Form.Trailing ? 1 : 0);
    // A damaged count must not make the page take megabytes before the
    // entries are found missing: every packed entry takes its prefix and its
    // record number at least.
    if (Compressed() && Count * (Prefix + 4) > Available) return false;
    const std::size_t Size = K + (IsLeaf() || FNoKeyStatistics ? 4 : 8);
    // Write stores a compressed size of 0 for plain pages, so another value means the image does
    // not match this layout.
    if (!Compressed() && (FHeader.CompressedSize != 0 || Count * Size > Available)) return false;
    // Zero filling matters: bytes left out by t are never copied in below, and plain entries keep
    // d and t at 0.
    FEntries.assign(Count * EntrySize(), 0);
    FCount = static_cast<std::uint32_t>(Count);
    if (!Compressed()) {
        // Key, number and count are adjacent in both forms, so one copy per entry is enough; only
        // the stride differs.
        for (std::size_t i = 0; i < Count; ++i) std::memcpy(FEntries.data() + i * EntrySize(), Data + i * Size, Size);
        return true;
    }
    std::size_t Position = 0;
    for (int i = 1; i <= static_cast<int>(Count); ++i) {
        std::uint8_t* E = EntryAt(i);
        if (Position + Prefix > Available) return false;
        const std::size_t D = Form.Leading ? Data[Position] : 0;
        const std::size_t T = Form.Trailing ? Data[Position + (Form.Leading ? 1 : 0)] : 0;
        Position += Prefix;
        // The first entry has no predecessor to share bytes with. Rejecting D > K also keeps the
        // unsigned subtractions below from wrapping.
        if (D > K || (i == 1 && D != 0)) return false;
        const bool Suffix = KeepsSuffix(FKeyUnique, FKeyCompressionType, K, D);
        // With K = 10, d = 2 and a kept suffix, t may be at most 6 - 2 = 4.
        if (T > (Suffix ? K - 4 : K) - D) return false;
        const std::size_t End = (Suffix ? K - 4 : K) - T;
        const std::size_t Stored = End - D + (Suffix ? 4 : 0) + 4;
        if (Position + Stored > Available) return false;
        // The predecessor is already complete, so its leading bytes are valid even if it borrowed
        // them itself.
        if (D > 0) std::memcpy(E, EntryAt(i - 1), D);
        std::memcpy(E + D, Data + Position, End - D);
        Position += End - D;
        if (Suffix) {
            std::memcpy(E + K - 4, Data + Position, 4);
            Position += 4;
        }
        std::memcpy(E + K, Data + Position, 4);
        Position += 4;
        E[K + 8] = static_cast<std::uint8_t>(D);
        E[K + 9] = static_cast<std::uint8_t>(T);
    }
    FPackedSize = static_cast<std::uint32_t>(Position);
    // The bytes consumed must equal the size in the header; a difference counts as corruption even
    // when each entry fitted.
    return FPackedSize == FHeader.CompressedSize;
}

}  // namespace cairn
