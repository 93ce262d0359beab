/*
 * Creates, opens, reads, writes and resets the index file's header and its definition block, and
 * derives a key format for each slot. On opening, the header comes first because its index count
 * decides which slots are decoded; the definitions follow, then the page buffers. Setters change
 * the copies in memory and mark them, and the two write methods carry marked copies to disk.
 * Loading definitions or replacing the table's fields rebuilds the formats, since trees and key
 * lookups take their key layout from them.
 */
#include "db/engine/index/IndexFile.h"

#include "db/engine/core/DataEngine.h"
#include "db/engine/index/IndexKeyFields.h"
#include "db/engine/index/PageBuffer.h"

namespace cairn {

TIndexFile::TIndexFile(TDataEngine& Engine, TBufferedFileOwner* DataTable) : TTableFile(Engine, DataTable)
{
    FNoFormat = TKeyFormat::Plain(0, true, kcNone);
}

TIndexFile::~TIndexFile() { FPinned.clear(); }

void TIndexFile::RaiseError(std::uint16_t Code, const std::string& IndexName) { RaiseNamed(Code, IndexName); }

void TIndexFile::RaiseNamed(std::uint16_t Code, const std::string& IndexName, const std::string& FieldName)
{
    TErrorNames Names;
    Names.TableName = TableName();
    Names.IndexName = IndexName;
    Names.FieldName = FieldName;
    DataEngine().RaiseError(Code, Names);
}

void TIndexFile::BuffersCorrupt() { RaiseNamed(CAIRN_INDEXCORRUPT, {}); }

void TIndexFile::TransferAt(std::int64_t Offset, std::span<std::uint8_t> Bytes, bool Write)
{
    // The lock spans both the seek and the transfer, because the seek sets the position the
    // transfer relies on.
    TFileSectionLock Section(*this);
    Seek(0, Offset);
    // The class name is needed here: the parameter Write hides the method of that name.
    if (Write) TBufferedFile::Write(Bytes.data(), Bytes.size());
    else TBufferedFile::Read(Bytes.data(), Bytes.size());
}

void TIndexFile::SetFieldDefinitions(std::vector<TFieldDefinition> Fields, const TLocaleCharMap* Locale)
{
    FFields = std::move(Fields);
    FLocale = Locale;
    RebuildKeyFormats();
}

void TIndexFile::SetTable(const TDataFile& DataFile)
{
    SetPageSize(static_cast<std::uint32_t>(DataFile.IndexPageSize()));
    SetCipher(DataFile.Cipher());
    const std::int32_t Locale = DataFile.LocaleID();
    // Runs after the page size and cipher are set and rebuilds the formats; the ANSI locale is
    // passed as null, which stands for locale 0.
    SetFieldDefinitions(DataFile.FieldDefinitions(), Locale == AnsiLocaleID ? nullptr : &DataEngine().GetLocaleCharMap(Locale));
}

void TIndexFile::RebuildKeyFormats()
{
    for (std::size_t Slot = 0; Slot < IndexSlotCount; ++Slot)
        FFormats[Slot] = KeyFormatFor(FDefinitions[Slot], FFields, FLocale);
}

const TKeyFormat& TIndexFile::KeyFormat(std::int32_t Slot) const
{
    // Any slot outside 0 to 31, such as -1, gets the plain format instead of an index past the
    // array. The reference points into this object, so a later rebuild changes what the holder
    // sees.
    if (Slot < 0 || Slot >= static_cast<std::int32_t>(IndexSlotCount)) return FNoFormat;
    return FFormats[static_cast<std::size_t>(Slot)];
}

std::string TIndexFile::IndexDisplayName(std::size_t Slot) const
{
    return Slot == 0 ? std::string("Primary") : FDefinitions.at(Slot).IndexName;
}

TIndexTree TIndexFile::Tree(std::size_t Slot) { return TIndexTree(*this, Slot, FFormats.at(Slot), IndexDisplayName(Slot)); }

TKeyBuilder TIndexFile::KeyBuilder(std::size_t Slot) const { return KeyBuilderFor(FDefinitions.at(Slot), FFields, FLocale); }

// --- file and header ---------------------------------------------------------------

namespace {
constexpr std::uint32_t MinPageSize = 1024;
constexpr std::uint32_t MaxPageSize = 16384;
}  // namespace

void TIndexFile::CreateFile()
{
    // Tested before the file is made, so a bad page size leaves no file behind.
    if (FPageSize < MinPageSize || FPageSize > MaxPageSize) RaiseNamed(CAIRN_INDEXLIMIT, {});
    TBufferedFile::CreateFile();
    FHeader = TIndexHeader{};
    FHeader.VersionNum = IndexFormatVersion;
    FHeader.FileSignature = DataEngine().FSignatureDigest;
    // Pages are numbered from 1 and the page count is NextEndingPage - 1, so 1 means no pages yet.
    FHeader.NextEndingPage = 1;
    FHeader.IsDirty = true;
    FDefinitions = {};
    // Together with the dirty header this makes the first unforced write store both parts; nothing
    // is written to them here.
    FDefinitionsChanged = true;
    RebuildKeyFormats();
}

void TIndexFile::OpenFile()
{
    // The page size comes from the data header: a damaged one must not size the pages.
    if (FPageSize < MinPageSize || FPageSize > MaxPageSize) RaiseNamed(CAIRN_HEADERCORRUPT, {});
    TBufferedFile::OpenFile();
    try {
        FHeader = TIndexHeader{};
        FDefinitions = {};
        // Must precede the definitions: their reader uses IndexCount to choose the slots.
        ReadHeader();
        ReadIndexDefinitions();
        InitializeBuffers();
    } catch (...) {
        // The file is closed again before the error goes on, so a failed open does not leave it
        // open.
        TBufferedFile::CloseFile();
        throw;
    }
}

void TIndexFile::CloseFile()
{
    FPinned.clear();
    TBufferedFile::CloseFile();
}

void TIndexFile::ReadHeader()
{
    std::array<std::uint8_t, IndexHeaderSize> Bytes{};
    TransferAt(0, Bytes, false);
    if (FCipher) FCipher->Decipher(Bytes);
    TIndexHeader Header = DecodeIndexHeader(Bytes);
    CheckTableFilePrefix(Header, *this);
    // Page numbers, offsets and slot loops rest on these, on every read of
    // the header (also when another process wrote it) and whether or not
    // header checks are asked for.
    if (Header.IndexCount > MaxSecondaryIndexes || !ValidPageCount(Header.NextEndingPage))
        RaiseNamed(CAIRN_HEADERCORRUPT, {});
    // The working copy is replaced only after the checks pass; a header that fails them is dropped
    // with the local variable.
    FHeader = Header;
    FHeader.IsDirty = false;
}

bool TIndexFile::WriteHeader(bool Force)
{
    if (!Force && !FHeader.IsDirty) return false;
    // The stamp rises with each write: at 7, the disk gets 8 and Stamp keeps 7 for a failed
    // transfer.
    const std::int32_t Stamp = FHeader.UpdateStamp++;
    std::array<std::uint8_t, IndexHeaderSize> Bytes{};
    EncodeIndexHeader(FHeader, Bytes);
    // Only the encoded bytes are enciphered, so the header in memory stays readable.
    if (FCipher) FCipher->Encipher(Bytes);
    try {
        TransferAt(0, Bytes, true);
    } catch (...) {
        FHeader.UpdateStamp = Stamp;  // the disk never saw it
        throw;
    }
    MarkWrittenTo();
    FHeader.IsDirty = false;
    return true;
}

void TIndexFile::ClearHeader()
{
    // Pins and buffers go first, since resetting the page count makes the pages they hold
    // meaningless.
    FPinned.clear();
    FreeBuffers();
    TBufferedFile::ClearHeader();
    FHeader.VersionNum = IndexFormatVersion;
    FHeader.UpdateStamp = 0;
    FHeader.NextEndingPage = 1;
    FHeader.NextFreePage = 0;
    FHeader.RootPages = {};
    FHeader.DataRootPages = {};
    FHeader.IsDirty = true;
}

void TIndexFile::ReadIndexDefinitions()
{
    std::vector<std::uint8_t> Block(IndexDefinitionsSize);
    TransferAt(IndexHeaderSize, Block, false);
    if (FCipher) FCipher->Decipher(Block);
    FDefinitions = {};
    for (std::size_t Slot = 0; Slot < IndexSlotCount; ++Slot) {
        // With an IndexCount of 2, slots 0, 1, 2 and 31 are decoded, slot 2 from byte 1536 of the
        // block; slots 3 to 30 keep their empty defaults.
        if (Slot > FHeader.IndexCount && Slot != FullTextSlot) continue;
        FDefinitions[Slot] = DecodeIndexDefinition(
            std::span<const std::uint8_t, IndexDefinitionSize>(Block.data() + Slot * IndexDefinitionSize, IndexDefinitionSize));
        // Both flags have meaning in memory only, so whatever the disk holds for them is ignored.
        FDefinitions[Slot].IndexChanged = false;
        FDefinitions[Slot].RemoveIndex = false;
    }
    FDefinitionsChanged = false;
    RebuildKeyFormats();
}

bool TIndexFile::WriteIndexDefinitions(bool Force)
{
    if (!Force && !FDefinitionsChanged) return false;
    std::vector<std::uint8_t> Block(IndexDefinitionsSize, 0);
    for (std::size_t Slot = 0; Slot < IndexSlotCount; ++Slot) {
        if (Slot > FHeader.IndexCount && Slot != FullTextSlot) continue;
        EncodeIndexDefinition(FDefinitions[Slot], std::span<std::uint8_t, IndexDefinitionSize>(
                                                      Block.data() + Slot * IndexDefinitionSize, IndexDefinitionSize));
    }
    // The block is one cipher unit, so it is enciphered once after all slots are in place,
    // including the zeros of unused ones.
    if (FCipher) FCipher->Encipher(Block);
    TransferAt(IndexHeaderSize, Block, true);
    FlushIfForced();
    // Cleared last: if the transfer raises an error, the definitions stay marked for the next
    // write.
    FDefinitionsChanged = false;
    return true;
}

void TIndexFile::SetRootPageNumber(std::size_t Slot, std::uint32_t Number)
{
    // An equal number does not make the header dirty, which spares a header write. The at() call
    // raises an exception for a slot past the end, so the plain indexing below needs no second
    // test.
    if (FHeader.RootPages.at(Slot) == Number) return;
    FHeader.RootPages[Slot] = Number;
    FHeader.IsDirty = true;
}

void TIndexFile::SetDataRootPageNumber(std::size_t Slot, std::uint32_t Number)
{
    if (FHeader.DataRootPages.at(Slot) == Number) return;
    FHeader.DataRootPages[Slot] = Number;
    FHeader.IsDirty = true;
}

void TIndexFile::SetNextFreePageNumber(std::uint32_t Number)
{
    if (FHeader.NextFreePage == Number) return;
    FHeader.NextFreePage = Number;
    FHeader.IsDirty = true;
}

}  // namespace cairn
