/*
 * Holds an index page both unpacked and as its plain disk image, and moves it between the two as
 * the cache reads and writes. Reading deciphers and then unpacks; writing packs and then enciphers
 * only the outgoing copy. The retained plain image is what Reformat unpacks under another key
 * layout.
 */
#include "db/engine/index/PageBuffer.h"

#include <algorithm>

#include "db/engine/index/IndexFile.h"

namespace cairn {

TPageBuffer::TPageBuffer(TIndexFile& File) : TBuffer(File, 0), FIndexFile(File) {}

void TPageBuffer::Initialize(std::int32_t DefinitionPos)
{
    TBuffer::Initialize(DefinitionPos);
    FPage.Initialize(FIndexFile.KeyFormat(DefinitionPos), static_cast<std::uint16_t>(FIndexFile.BufferSize()));
    // TPage::Initialize marks the page dirty, but a fresh buffer holds no change to write.
    FPage.ClearDirty();
    FImage.assign(FIndexFile.IOBlockSize(), 0);
    FValid = true;
}

void TPageBuffer::Read(std::span<const std::uint8_t> DiskImage)
{
    FImage.assign(DiskImage.begin(), DiskImage.end());
    if (const TTableCipher* Cipher = FIndexFile.Cipher()) Cipher->Decipher(FImage);
    // Unpacks with the key layout already set in FPage; a failure is only recorded here.
    FValid = FPage.Read(FImage);
}

void TPageBuffer::Write(std::span<std::uint8_t> DiskImage)
{
    FImage.assign(DiskImage.size(), 0);
    FPage.Write(FImage);
    FPage.ClearDirty();
    std::copy(FImage.begin(), FImage.end(), DiskImage.begin());
    if (const TTableCipher* Cipher = FIndexFile.Cipher()) Cipher->Encipher(DiskImage);
    FIsDirty = false;
    FWriteFlag = false;
}

void TPageBuffer::Copy(const TBuffer& Source)
{
    TBuffer::Copy(Source);
    // A source of another buffer type passes on its base state alone.
    if (const auto* Other = dynamic_cast<const TPageBuffer*>(&Source)) {
        FPage = Other->FPage;
        FImage = Other->FImage;
        FValid = Other->FValid;
    }
}

bool TPageBuffer::Reformat(const TKeyFormat& Format)
{
    if (FValid && FPage.NumberOfKeys() == 0 && FPage.PageType() != ptData) {
        // An empty page (free, or just made) has no layout to lose.
        const std::uint8_t Type = FPage.PageType();
        const std::uint32_t Left = FPage.LeftNumber(), Right = FPage.RightNumber();
        const bool Dirty = FPage.IsDirty();
        FPage.Initialize(Format, static_cast<std::uint16_t>(FIndexFile.BufferSize()));
        FPage.SetPageType(Type);
        FPage.SetLeftNumber(Left);
        FPage.SetRightNumber(Right);
        // Initialize and the setters above marked the page dirty; a clean page stays clean.
        if (!Dirty) FPage.ClearDirty();
        return true;
    }
    // Unpacking the old image would discard changes not yet written.
    if (FPage.IsDirty() || IsDirty()) return false;
    FPage.Initialize(Format, static_cast<std::uint16_t>(FIndexFile.BufferSize()));
    FValid = FPage.Read(FImage);
    return FValid;
}

}  // namespace cairn
