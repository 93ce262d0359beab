#pragma once
// The record-level operations on record buffers of one table: reading and
// writing field values, filling defaults, checking constraints, handing out
// record identifiers and auto-increment values, and the record hash. The
// cursor holds one TRecordFormat per open table; buffers are RecordLength
// bytes in the slot layout of RecordLayout.h.
//
// Value areas (DataSize bytes after the field's null indicator, little-endian):
//   CHAR/VARCHAR/GUID  8-bit text, zero-terminated, zero-padded
//   WIDECHAR(n)        up to n UTF-16LE code units, ended by a zero unit or
//                      the end of the area; the last byte is always zero
//   DATE               int32 day number (0001-01-01 is day 1)
//   BLOB/MEMO/GRAPHIC  int32 first block, int32 BLOB signature
//   BOOLEAN            uint16 0 or 1
//   SMALLINT, WORD     int16, uint16
//   INTEGER, AUTOINC   int32
//   FLOAT, MONEY       double
//   DECIMAL            34-byte decimal record (DecimalCodec.h)
//   BYTES(n)           n raw bytes
//   VARBYTES(n)        uint16 count of bytes used (at most n - 2), the bytes,
//                      zero padding
//   TIME               int32 milliseconds since midnight
//   TIMESTAMP          double day number * 86400000 + milliseconds
//   LARGEINT           int64
//
// Thread safety: const operations may run in parallel on different buffers;
// the counters passed in belong to the caller's table and its locks.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "db/engine/core/DataEngine.h"
#include "db/engine/data/DateTimeCodec.h"
#include "db/engine/data/FieldDefinition.h"

namespace cairn {

// The table's identifier counters as the record operations see them (the
// shared table object's operations of the same names).
class TRecordCounters {
public:
    virtual ~TRecordCounters() = default;
    virtual std::int32_t GetLastRecordID() = 0;
    virtual void SetLastRecordID(std::int32_t value) = 0;
    virtual std::int32_t GetLastAutoIncID() = 0;
    virtual void SetLastAutoIncID(std::int32_t value) = 0;
};

class TRecordFormat {
public:
    using TNowSource = std::function<TDateTime()>;

    // Fields are the table's stored definitions, field 1 first. Raises 8961
    // when a definition does not fit inside RecordLength (a damaged header).
    // A query result hashes only its stored, visible fields.
    TRecordFormat(TDataEngine& engine, std::string tableName, std::vector<TFieldDefinition> fields,
                  std::uint16_t recordLength, std::int32_t localeID, bool queryResult = false);

    std::uint16_t RecordLength() const { return FRecordLength; }
    const std::vector<TFieldDefinition>& Fields() const { return FFields; }
    // By field number, the hidden fields included; nullptr when unknown.
    const TFieldDefinition* FindField(std::uint16_t fieldNum) const;
    bool HasDefaultValues() const { return FHasDefaultValues; }
    bool HasBlobFields() const { return FHasBlobFields; }

    // Where "now" comes from for CURRENT_DATE/TIME/TIMESTAMP (local time by
    // default); tests fix it.
    void SetNowSource(TNowSource now) { FNow = std::move(now); }

    void ClearRecord(std::span<std::uint8_t> record) const;
    void InitRecord(std::span<std::uint8_t> record) const;

    // Returns the is-blank flag; copies the value area (4 bytes for a BLOB
    // field: its block number) into value when value is not empty.
    bool GetField(std::uint16_t fieldNum, std::span<const std::uint8_t> record,
                  std::span<std::uint8_t> value = {}) const;
    // Writes a value. Character values may be shorter than the area; other
    // values shorter than DataSize are zero-extended. Hidden fields are never
    // written here; computed fields only with writeComputed.
    void PutField(std::uint16_t fieldNum, std::span<std::uint8_t> record, std::span<const std::uint8_t> value,
                  bool blobEmpty = false, bool writeComputed = false) const;
    void PutNull(std::uint16_t fieldNum, std::span<std::uint8_t> record, bool writeComputed = false) const;

    // GetField's is-blank flag of a stored field without copying its value.
    static bool IsBlank(const TFieldDefinition& field, std::span<const std::uint8_t> record)
    {
        return record[field.Offset] != 1;
    }

    std::int32_t GetBlobSignature(std::uint16_t fieldNum, std::span<const std::uint8_t> record) const;
    void PutBlobSignature(std::uint16_t fieldNum, std::span<std::uint8_t> record, std::int32_t signature) const;

    // Raises 9732, 9730 or 9731 for the first stored field that breaks its
    // required flag, minimum or maximum.
    void CheckRecordValidity(std::span<const std::uint8_t> record) const;

    // Before a write (increment false) the record receives the next
    // identifier; after it (increment true) the counter takes it over.
    void SetRecordID(std::span<std::uint8_t> record, TRecordCounters& counters, bool increment) const;
    // Before a write every null auto-increment field receives the next value;
    // after it the counter takes over the largest written value. Returns the
    // counter, which the session reports as its last auto-increment value.
    std::int32_t SetAutoIncFields(std::span<std::uint8_t> record, TRecordCounters& counters, bool increment) const;
    // The halves of the two above that follow a write: they only read the record.
    void AdvanceRecordID(std::span<const std::uint8_t> record, TRecordCounters& counters) const;
    std::int32_t AdvanceAutoIncFields(std::span<const std::uint8_t> record, TRecordCounters& counters) const;

    // MD5 of the record's bytes from RecordFieldsOffset to RecordLength().
    // In a table with BLOB fields, and in a query result, only the stored
    // fields other than BLOB, hidden and calculated ones count; every other
    // byte is hashed as zero.
    TMd5Digest CalcRecordHash(std::span<const std::uint8_t> record) const;
    // The record as its hash sees it, RecordLength() bytes written to image.
    void CopyHashedImage(std::span<const std::uint8_t> record, std::uint8_t* image) const;

private:
    bool HashesWholeRecord() const;
    const TFieldDefinition& StoredField(std::uint16_t fieldNum) const;
    void PutCharacter(const TFieldDefinition& field, std::uint8_t* area, std::span<const std::uint8_t> value) const;
    void PutWideCharacter(const TFieldDefinition& field, std::uint8_t* area, std::span<const std::uint8_t> value) const;
    std::vector<std::uint8_t> DefaultValue(const TFieldDefinition& field) const;
    int CompareWithText(const TFieldDefinition& field, std::span<const std::uint8_t> record,
                        const std::string& text) const;
    [[noreturn]] void RaiseFieldError(std::uint16_t code, const TFieldDefinition& field) const;

    TDataEngine& FEngine;
    std::string FTableName;
    std::vector<TFieldDefinition> FFields;
    TFieldDefinition FRecordIDField;
    TFieldDefinition FRecordHashField;
    std::uint16_t FRecordLength;
    const TLocaleCharMap& FCharMap;
    bool FQueryResult;
    bool FHasDefaultValues = false;
    bool FHasValidityChecks = false;
    bool FHasBlobFields = false;
    bool FHasAutoIncFields = false;
    TNowSource FNow;
};

}  // namespace cairn
