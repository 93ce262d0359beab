// Creating, opening and closing the data file; its header and definitions.

#include "db/engine/data/DataFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "db/engine/core/DataEngine.h"
#include "db/engine/data/DataErrors.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/FieldValidation.h"
#include "db/engine/data/RecordLayout.h"

namespace cairn {

// The clock starts as the local time and stays so until SetNowSource replaces it; WriteHeader
// takes LastUpdated from it.
TDataFile::TDataFile(TDataEngine& engine, TBufferedFileOwner* dataTable)
    : TTableFile(engine, dataTable),
      FRecordIDField(MakeRecordIDField()),
      FRecordHashField(MakeRecordHashField()),
      FNow(LocalNow)
{
}

TDataFile::~TDataFile() = default;

void TDataFile::RaiseTableError(std::uint16_t code) const
{
    DataEngine().RaiseError(code, TableErrorNames(TableName()));
}

void TDataFile::TransferAt(std::int64_t offset, std::span<std::uint8_t> bytes, bool write)
{
    // The section is held over both the seek and the transfer, so another user of the section
    // cannot move the file position between them.
    TFileSectionLock section(*this);
    Seek(0, offset);
    if (write) Write(bytes.data(), bytes.size());
    else Read(bytes.data(), bytes.size());
}

void TDataFile::CreateFile()
{
    TBufferedFile::CreateFile();
    FHeader = TDataHeader{};
    FHeader.VersionNum = CurrentVersionNum;
    FHeader.FileSignature = DataEngine().FSignatureDigest;
    // Slots are numbered from 1 and IOBlocksUsed is NextEndingRecord - 1, so 1 here means a file
    // without slots.
    FHeader.NextEndingRecord = 1;
    FHeader.IsDirty = true;
    FFields.clear();
    FFieldsAreDirty = false;
}

// The steps depend on each other: the header gives the digest for the password check, the field
// count for the definitions and the record length for the buffers. The key must be found before
// the definitions are read, as they may be enciphered.
void TDataFile::OpenFile()
{
    TBufferedFile::OpenFile();
    try {
        FHeader = TDataHeader{};
        FFields.clear();
        ReadHeader();
        CheckTableFilePrefix(FHeader, *this);
        // What slot numbers, offsets and slot images are computed from is
        // checked on every open, whether or not the header checks are asked.
        if (FHeader.FieldCount > MaxFieldCount || FHeader.RecordLength < RecordFieldsOffset ||
            FHeader.NextEndingRecord < 1)
            RaiseTableError(CAIRN_HEADERCORRUPT);
        if (FHeader.Encrypted) CheckPassword();
        ReadFieldDefinitions();
        InitializeBuffers();
        // Set last, so that the ReadHeader above could accept whatever layout the file has; from
        // here on ReadHeader refuses a different one.
        FLayoutFixed = true;
    } catch (...) {
        // A failed open must not leave the file open; the caller still gets the original error.
        TBufferedFile::CloseFile();
        throw;
    }
}

void TDataFile::CloseFile()
{
    // Released so that the next open may bring another record length or field count.
    FLayoutFixed = false;
    FFittingPassword.Clear();
    TBufferedFile::CloseFile();
    FFields.clear();
}

void TDataFile::SetPasswords(const std::vector<std::string>& passwords)
{
    FPasswords.Clear();
    for (const std::string& password : passwords) FPasswords.Add(password);
}

// Sets only the key. The header's Encrypted flag and Digest come from UpdateHeader, which raises
// if it is asked for encipherment before a key exists.
void TDataFile::SetPassword(std::string_view password)
{
    FCipher = std::make_unique<TTableCipher>(password);
    FFittingPassword.Clear();
    FFittingPassword.Add(std::string(password));
}

const std::string& TDataFile::Password() const
{
    static const std::string none;
    return FFittingPassword.Known().empty() ? none : FFittingPassword.Known().front();
}

const TTableCipher* TDataFile::Cipher() const
{
    if (!FHeader.Encrypted) return nullptr;
    if (!FCipher) RaiseTableError(CAIRN_NOTSUFFTABLERIGHTS);
    return FCipher.get();
}

// Tries the known passwords first, then asks through FPasswordRequest until one matches the
// header's digest. It raises when no request is set or the request returns false.
void TDataFile::CheckPassword()
{
    for (const std::string& password : FPasswords.Known()) {
        auto cipher = std::make_unique<TTableCipher>(password);
        if (cipher->MatchesDigest(FHeader.Digest)) {
            FCipher = std::move(cipher);
            FFittingPassword.Clear();
            FFittingPassword.Add(password);
            return;
        }
    }
    std::string offered;
    while (FPasswordRequest && FPasswordRequest(offered)) {
        auto cipher = std::make_unique<TTableCipher>(offered);
        const bool matches = cipher->MatchesDigest(FHeader.Digest);
        // The fitting password must be stored before the exchange below, which empties the
        // variable so that the next request starts from blank text. An offered password joins the
        // known ones whether it fits or not.
        if (matches) {
            FFittingPassword.Clear();
            FFittingPassword.Add(offered);
        }
        FPasswords.Add(std::exchange(offered, {}));
        if (matches) {
            FCipher = std::move(cipher);
            return;
        }
    }
    RaiseTableError(CAIRN_NOTSUFFTABLERIGHTS);
}

void TDataFile::IncRecordCount()
{
    // A damaged count must not overflow; the table check reports it.
    if (FHeader.RecordCount == std::numeric_limits<std::int32_t>::max()) RaiseTableError(CAIRN_HEADERCORRUPT);
    SetRecordCount(FHeader.RecordCount + 1);
}

void TDataFile::DecRecordCount()
{
    // Stepping below the smallest 32-bit value would be signed overflow, which is undefined in
    // C++. A count that merely goes negative passes here.
    if (FHeader.RecordCount == std::numeric_limits<std::int32_t>::min()) RaiseTableError(CAIRN_HEADERCORRUPT);
    SetRecordCount(FHeader.RecordCount - 1);
}

// The key check comes before the first assignment, so a refusal leaves the header as it was.
// Unlike the counter setters, this marks the header dirty even when the values are the same.
void TDataFile::UpdateHeader(std::int32_t localeID, std::uint16_t userMajorVersion, std::int32_t lastAutoIncID,
                             std::int32_t blobBlockSize, std::int32_t indexPageSize, std::string_view description,
                             const TMd5Digest& digest, bool encrypted, std::uint16_t userMinorVersion)
{
    if (encrypted && !FCipher) RaiseTableError(CAIRN_NOTSUFFTABLERIGHTS);
    FHeader.LocaleID = localeID;
    FHeader.UserMajorVersion = userMajorVersion;
    FHeader.LastAutoIncID = lastAutoIncID;
    FHeader.BlobBlockSize = blobBlockSize;
    FHeader.IndexPageSize = indexPageSize;
    FHeader.Description = std::string(description.substr(0, DescriptionCapacity));
    FHeader.Digest = digest;
    FHeader.Encrypted = encrypted;
    FHeader.UserMinorVersion = userMinorVersion;
    FHeader.IsDirty = true;
}

// Works out counts and lengths in locals and assigns only after the last check, so a raised limit
// leaves the old definitions and header intact. FFields and FHeader.FieldCount change together
// here, because HeaderSize goes by the count and WriteFieldDefinitions by the vector.
void TDataFile::SetFieldDefinitions(const std::vector<TFieldDefinition>& fields)
{
    if (fields.size() > MaxFieldCount) RaiseTableError(CAIRN_FLDLIMIT);
    std::uint16_t blobFields = 0;
    std::uint32_t running = FirstFieldOffset;
    for (const TFieldDefinition& field : fields) {
        if (field.DataType == TypeBlob) {
            if (blobFields == MaxBlobFieldCount) RaiseTableError(CAIRN_BLOBLIMIT);
            ++blobFields;
        }
        // A stored field takes its data size plus one byte, so sizes 4 and 10 add 5 + 11 = 16; an
        // expression field takes no room in the slot.
        if (!field.ExpressionField) running += field.DataSize + 1u;
    }
    const std::uint32_t recordLength = RoundedRecordLength(running);
    // Tested while still 32 bits wide: a length of 70000 cut to 16 bits would become 4464 and
    // pass.
    if (recordLength > MaxRecordLength) RaiseTableError(CAIRN_RECTOOBIG);
    FFields = fields;
    FHeader.FieldCount = static_cast<std::uint16_t>(fields.size());
    FHeader.BlobFieldCount = blobFields;
    FHeader.RecordLength = static_cast<std::uint16_t>(recordLength);
    FHeader.IsDirty = true;
    FFieldsAreDirty = true;
}

void TDataFile::ReadHeader()
{
    std::array<std::uint8_t, DataHeaderSize> bytes{};
    TransferAt(0, bytes, false);
    TDataHeader header = DecodeDataHeader(bytes);
    // Once open, the slot layout is fixed: a later header (another writer's)
    // that changes it or breaks the slot arithmetic is damage, and the
    // working copy stays as it was.
    if (FLayoutFixed && (header.RecordLength != FHeader.RecordLength || header.FieldCount != FHeader.FieldCount ||
                         header.NextEndingRecord < 1))
        RaiseTableError(CAIRN_HEADERCORRUPT);
    // Replaces the whole working copy, so changes not yet written with WriteHeader are lost. The
    // disk's dirty byte is kept aside because the copy now matches the file and counts as
    // unchanged.
    FHeader = std::move(header);
    FIsDirtyOnDisk = FHeader.IsDirty;
    FHeader.IsDirty = false;
}

bool TDataFile::WriteHeader(bool force)
{
    if (!force && !FHeader.IsDirty) return false;
    // A stamp that moved without reaching the disk could meet the same value
    // written by another process later and hide its change from us.
    const std::int32_t stamp = FHeader.UpdateStamp++;
    const double lastUpdated = FHeader.LastUpdated;
    // Stored less DateDelta, which the LastUpdated accessor adds back.
    FHeader.LastUpdated = FNow() - DateDelta;
    // Set before encoding, so a written header goes out with its flag set. If the transfer fails
    // it stays set in memory, and the next unforced call tries again.
    FHeader.IsDirty = true;
    std::array<std::uint8_t, DataHeaderSize> bytes{};
    EncodeDataHeader(FHeader, bytes);
    try {
        TransferAt(0, bytes, true);
    } catch (...) {
        FHeader.UpdateStamp = stamp;
        FHeader.LastUpdated = lastUpdated;
        throw;
    }
    MarkWrittenTo();
    FHeader.IsDirty = false;
    return true;
}

// Resets the counters to those of an empty table; the field layout and LastBlobSignature are not
// reset here.
void TDataFile::ClearHeader()
{
    TBufferedFile::ClearHeader();
    FHeader.UpdateStamp = 0;
    FHeader.NextFreeRecord = 0;
    FHeader.NextEndingRecord = 1;
    FHeader.LastRecordID = 0;
    FHeader.LastAutoIncID = 0;
    FHeader.RecordCount = 0;
    FHeader.IsDirty = true;
}

// Relies on FieldCount having been checked by OpenFile, since it sizes the block: 3 fields give
// 2304 bytes read from offset 512. The block is deciphered as a whole before it is split into
// definitions.
void TDataFile::ReadFieldDefinitions()
{
    std::vector<std::uint8_t> block(FieldDefinitionSize * FHeader.FieldCount);
    if (!block.empty()) TransferAt(DataHeaderSize, block, false);
    if (const TTableCipher* cipher = Cipher()) cipher->Decipher(block);
    FFields.clear();
    for (std::size_t i = 0; i < FHeader.FieldCount; ++i)
        FFields.push_back(DecodeFieldDefinition(
            std::span<const std::uint8_t, FieldDefinitionSize>(block.data() + i * FieldDefinitionSize, FieldDefinitionSize)));
    FFieldsAreDirty = false;
}

bool TDataFile::WriteFieldDefinitions()
{
    if (!FFieldsAreDirty) return false;
    std::vector<std::uint8_t> block(FieldDefinitionSize * FFields.size());
    for (std::size_t i = 0; i < FFields.size(); ++i)
        EncodeFieldDefinition(FFields[i], std::span<std::uint8_t, FieldDefinitionSize>(
                                              block.data() + i * FieldDefinitionSize, FieldDefinitionSize));
    // Only the encoded copy is enciphered; FFields stays plain.
    if (const TTableCipher* cipher = Cipher()) cipher->Encipher(block);
    if (!block.empty()) TransferAt(DataHeaderSize, block, true);
    FlushIfForced();
    // Cleared only after the write and flush, so a failure leaves the definitions marked for
    // another attempt.
    FFieldsAreDirty = false;
    return true;
}

// The offset of slot 1: with 10 fields, 512 + 7680 = 8192. Another field count would shift the
// start of the slots, which is why it may not change while the file is open.
std::int64_t TDataFile::HeaderSize() const
{
    return static_cast<std::int64_t>(DataHeaderSize) + static_cast<std::int64_t>(FieldDefinitionSize) * FHeader.FieldCount;
}

}  // namespace cairn
