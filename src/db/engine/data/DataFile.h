#pragma once
// TDataFile: a table's data file (<table>.dat): the 512-byte header
// (DataHeader.h), FieldCount field definitions of 768 bytes from offset 512
// (FieldDefinition.h), then the record slots (RecordLayout.h), block N of the
// buffered file being slot N.
//
// The header in memory is the working copy: counters change there and reach
// the disk with WriteHeader at the next table flush. Setters mark the header
// dirty only when a value changes.
//
// Encipherment (TableCipher.h): the field definition block and every slot;
// the header stays plain. Give the password before OpenFile (AddPassword or
// SetPasswordRequest) or, for a new table, with SetPassword.
//
// Byte-range locks on the file, far beyond its data (TDataEngine's layout):
// record N one byte at RecordLockByte - N; the table RecordLockRange bytes
// from RecordLockByte - RecordLockRange; semaphore N one byte at
// SemaphoreLockByte - N.
//
// Not thread-safe: used under its table's locks; transfers take the file
// section.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/engine/data/DataHeader.h"
#include "db/engine/data/DateTimeCodec.h"
#include "db/engine/data/FieldDefinition.h"
#include "db/engine/data/PasswordList.h"
#include "db/engine/data/Record.h"
#include "db/engine/data/RecordFormat.h"
#include "db/engine/data/TableCipher.h"
#include "db/engine/data/TableFile.h"
#include "db/engine/file/BufferedFile.h"

namespace cairn {

// A cursor that can receive the findings of RepairHeader (its log event).
class TRepairLogCursor : public TBufferCursor {
public:
    virtual void LogMessage(const std::string& message) = 0;
};

class TDataFile : public TTableFile<TDataHeader>, public TRecordCounters {
public:
    // Asked for a password while the known ones do not open the table;
    // returns false when the user gives none.
    using TPasswordRequest = std::function<bool(std::string& password)>;

    TDataFile(TDataEngine& engine, TBufferedFileOwner* dataTable);
    ~TDataFile() override;

    // --- creating and opening ---
    void CreateFile() override;
    // Raises 12035 (earlier format), 12036 (unknown version or foreign
    // signature), 8961 (more than 1024 fields, a RecordLength below 25 or a
    // NextEndingRecord below 1), 10498 (no password fits).
    void OpenFile() override;
    void CloseFile() override;
    void AddPassword(std::string password) { FPasswords.Add(std::move(password)); }
    // The known passwords become these (a session's, at each open).
    void SetPasswords(const std::vector<std::string>& passwords);
    void SetPasswordRequest(TPasswordRequest request) { FPasswordRequest = std::move(request); }
    // Enciphers with this password from now on (a new enciphered table).
    void SetPassword(std::string_view password);
    // The password that opened the enciphered table (or enciphers a new
    // one); empty for a plain table. A secret, kept only to encipher a
    // restructured copy of the table alike; never logged.
    const std::string& Password() const;
    // Null for a plain table. A table flagged as enciphered without a key
    // raises 10498: its units must never be read or written as plain text.
    const TTableCipher* Cipher() const;
    void SetNowSource(TRecordFormat::TNowSource now) { FNow = std::move(now); }

    // Raises 10498 when `encrypted` is asked without a key (SetPassword).
    void UpdateHeader(std::int32_t localeID, std::uint16_t userMajorVersion, std::int32_t lastAutoIncID,
                      std::int32_t blobBlockSize, std::int32_t indexPageSize, std::string_view description,
                      const TMd5Digest& digest, bool encrypted, std::uint16_t userMinorVersion);
    // Raises 9498 for a 129th BLOB field, 9477 for a record above 65534 bytes.
    void SetFieldDefinitions(const std::vector<TFieldDefinition>& fields);

    // --- header and definitions ---
    void ReadHeader() override;
    bool WriteHeader(bool force) override;
    void ClearHeader() override;
    void CheckHeader() override;
    bool RepairHeader(TBufferCursor* cursor, bool verifyOnly) override;
    // The same with an explicit receiver of the findings.
    bool RepairHeader(bool verifyOnly, const std::function<void(const std::string&)>& log);
    // The record length the repair of the header would set, changing nothing.
    std::uint16_t RepairedRecordLength() const;
    void ReadFieldDefinitions();
    bool WriteFieldDefinitions();
    bool WriteDefinitions() override { return WriteFieldDefinitions(); }
    const TDataHeader& Header() const { return FHeader; }
    // The IsDirty byte as the last ReadHeader found it on disk (the working
    // copy's flag is cleared on reading).
    bool IsDirtyOnDisk() const { return FIsDirtyOnDisk; }
    const std::vector<TFieldDefinition>& FieldDefinitions() const { return FFields; }

    // --- field lookups (nullptr when there is none) ---
    // Positions from 1; -1 and -2 give RecordID and RecordHash.
    const TFieldDefinition* GetFieldDefinitionByPos(std::int32_t position) const;
    // Also records the position found in the definition's FieldPos.
    const TFieldDefinition* GetFieldDefinitionByNumber(std::uint16_t fieldNum);
    const TFieldDefinition* GetFieldDefinitionByName(std::string_view name) const;
    // 65535/65534 for the hidden fields, 0 when unknown.
    std::uint16_t GetFieldNumber(std::string_view name) const;
    // Replaces only number, name, subtype, description, required flag,
    // minimum, maximum and default; false for a position that does not exist.
    bool UpdateFieldDefinitionByPos(std::int32_t position, const TFieldDefinition& field);

    // --- properties and counters ---
    std::string Description() const { return FHeader.Description; }
    TDateTime LastUpdated() const { return FHeader.LastUpdated + DateDelta; }
    bool Encrypted() const { return FHeader.Encrypted; }
    std::uint16_t FieldCount() const { return FHeader.FieldCount; }
    std::uint16_t BlobFieldCount() const { return FHeader.BlobFieldCount; }
    std::int32_t BlobBlockSize() const { return FHeader.BlobBlockSize; }
    std::int32_t IndexPageSize() const { return FHeader.IndexPageSize; }
    std::int32_t LocaleID() const { return FHeader.LocaleID; }
    std::uint16_t UserMajorVersion() const { return FHeader.UserMajorVersion; }
    std::uint16_t UserMinorVersion() const { return FHeader.UserMinorVersion; }
    std::uint8_t VersionNum() const { return FHeader.VersionNum; }
    std::uint16_t RecordLength() const { return FHeader.RecordLength; }
    std::int32_t RecordCount() const { return FHeader.RecordCount; }
    void SetRecordCount(std::int32_t value) { SetCounter(FHeader.RecordCount, value); }
    // Raise 8961 instead of overflowing a damaged count.
    void IncRecordCount();
    void DecRecordCount();
    std::int32_t GetLastRecordID() override { return FHeader.LastRecordID; }
    void SetLastRecordID(std::int32_t value) override { SetCounter(FHeader.LastRecordID, value); }
    std::int32_t GetNextRecordID();
    std::int32_t GetLastAutoIncID() override { return FHeader.LastAutoIncID; }
    void SetLastAutoIncID(std::int32_t value) override { SetCounter(FHeader.LastAutoIncID, value); }
    std::int32_t GetLastBlobSignature() const { return FHeader.LastBlobSignature; }
    void SetLastBlobSignature(std::int32_t value) { SetCounter(FHeader.LastBlobSignature, value); }
    std::int32_t GetNextBlobSignature();
    // NextFreeRecord when non-zero, else NextEndingRecord.
    std::int32_t GetNextFreeRecordNumber() const;
    void SetNextFreeRecordNumber(std::int32_t value) { SetCounter(FHeader.NextFreeRecord, value); }

    // --- record slots ---
    // Takes the slot a new record goes into (reusing the most recently freed
    // one) and returns it pinned with bytes 1 to 4 set to its number; false
    // when the cursor must restart (changes by another process).
    bool AllocateRecordSlot(TBufferCursor* cursor, TBufferRef& slot);
    // Frees a slot: status 1 and, unless for cached updates, it becomes the
    // head of the free chain. Its other bytes stay for a repair.
    void FreeRecordSlot(TRecord& slot, bool cachedUpdates = false);
    // Reads slot N for navigation; an active slot gets its number in bytes 1
    // to 4. Raises 8962 for slot 0 or a slot beyond the file.
    bool ReadRecordSlot(TBufferCursor* cursor, std::int32_t number, std::uint8_t direction, TBufferRef& slot);

    // --- byte-range locks (false when refused) ---
    bool LockRecord(std::int32_t number);
    bool UnlockRecord(std::int32_t number);
    bool LockTable();
    bool UnlockTable();
    bool LockSemaphore(std::int32_t number);
    bool UnlockSemaphore(std::int32_t number);

    // --- the buffered file's values ---
    std::unique_ptr<TBuffer> NewBuffer() override;
    [[noreturn]] void BuffersCorrupt() override;
    void CheckNewBlock() override;
    void IncIOBlocksUsed() override;
    std::int32_t GetMaxBuffers() override;
    std::int32_t GetDefaultReadAheadBuffers() override;
    std::int32_t GetReadAheadCount(TBufferCursor* cursor, std::uint8_t direction) override;
    std::uint32_t IOBlockSize() const override { return FHeader.RecordLength; }
    std::uint32_t BufferSize() const override { return FHeader.RecordLength; }
    std::int64_t HeaderSize() const override;
    std::int32_t IOBlocksUsed() const override { return FHeader.NextEndingRecord - 1; }
    std::int32_t MRUBuffers() const override { return 4; }
    std::int32_t BufferExpand() const override { return 64; }

private:
    void SetCounter(std::int32_t& counter, std::int32_t value);
    [[noreturn]] void RaiseTableError(std::uint16_t code) const;
    void CheckPassword();
    void TransferAt(std::int64_t offset, std::span<std::uint8_t> bytes, bool write);

    bool FFieldsAreDirty = false;
    bool FIsDirtyOnDisk = false;
    bool FLayoutFixed = false;  // open: RecordLength and FieldCount cannot change
    std::vector<TFieldDefinition> FFields;
    TFieldDefinition FRecordIDField;
    TFieldDefinition FRecordHashField;
    std::unique_ptr<TTableCipher> FCipher;
    TPasswordList FPasswords;
    TPasswordList FFittingPassword;  // at most one: the one behind FCipher
    TPasswordRequest FPasswordRequest;
    TRecordFormat::TNowSource FNow;
};

}  // namespace cairn
