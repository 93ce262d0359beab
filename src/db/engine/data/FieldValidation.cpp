#include "db/engine/data/FieldValidation.h"

#include "db/engine/data/DataErrors.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/FieldLiterals.h"
#include "platform/Platform.h"

namespace cairn {

using harrowmark::platform::SameTextNoCase;
using harrowmark::platform::TrimBlanks;

namespace {

// Holds references only, so it must not outlive the engine and table name it was built with.
struct TFieldChecker {
    TDataEngine& Engine;
    const std::string& TableName;

    [[noreturn]] void Raise(std::uint16_t code, const TFieldDefinition& field) const
    {
        Engine.RaiseError(code, FieldErrorNames(TableName, field.FieldName));
    }

    void CheckName(TFieldDefinition& field, const std::vector<TFieldDefinition>& fields, std::size_t index) const
    {
        field.FieldName = std::string(TrimBlanks(field.FieldName));
        const std::string& name = field.FieldName;
        if (name.empty() || SameTextNoCase(name, "RecordID") || SameTextNoCase(name, "RecordHash") ||
            !IsValidNameStart(name.front()) || name.size() > FieldNameCapacity)
            Raise(CAIRN_INVALIDFIELDNAME, field);
        // Later fields have not been trimmed and stored back yet, so each is trimmed for the
        // comparison; otherwise "Name" and " name" would not be seen as duplicates until the later
        // field's turn.
        for (std::size_t other = 0; other < fields.size(); ++other) {
            if (other != index && SameTextNoCase(TrimBlanks(fields[other].FieldName), name))
                Raise(CAIRN_INVALIDFIELDNAME, field);
        }
    }

    void CheckDefinition(TFieldDefinition& field, const std::vector<TFieldDefinition>& fields, std::size_t index) const
    {
        if (field.FieldNum != RecordIDFieldNum && field.FieldNum != RecordHashFieldNum) {
            for (std::size_t other = 0; other < fields.size(); ++other)
                if (other != index && fields[other].FieldNum == field.FieldNum) Raise(CAIRN_INVALIDFLDTYPE, field);
        }
        if (field.DataType == 0) Raise(CAIRN_INVALIDFLDTYPE, field);
        // The upper limit depends on the subtype. Types without a declared length have any given
        // length reset to 0 instead of being refused.
        if (HasDeclaredLength(field.DataType)) {
            if (field.Length < 1 || field.Length > MaxDeclaredLength(field.SubType)) Raise(CAIRN_INVALIDFLDTYPE, field);
        } else {
            field.Length = 0;
        }
        // Runs after the check for type 0, and empty texts pass, so a field need not have any of
        // the three.
        for (const std::string* text : {&field.Default, &field.Minimum, &field.Maximum})
            if (!IsValidLiteralForType(field.DataType, *text)) Raise(CAIRN_INVALIDVCHKSTRUCT, field);
        if (field.Compression != 0 && (field.DataType != TypeBlob || field.Compression > 9))
            Raise(CAIRN_INVALIDFLDTYPE, field);
        if (field.ExpressionField) Raise(CAIRN_INVALIDFLDTYPE, field);
    }
};

}  // namespace

bool IsValidNameStart(char c)
{
    // Plain char may be signed, which would make codes from 128 up negative and fail the range
    // test.
    const auto code = static_cast<unsigned char>(c);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (code >= 128 && code <= 254);
}

void ValidateTableSettings(TDataEngine& engine, const std::string& tableName, TTableSettings& settings)
{
    const auto roundUp = [](std::int32_t size) {
        // The sum is made in 64 bits so that adding 7 cannot overflow. A negative size is returned
        // as it is and fails the limits below.
        return size < 0 ? size : static_cast<std::int32_t>((static_cast<std::int64_t>(size) + 7) / 8 * 8);
    };
    // Rounding comes before the limits are tested, so a page size of 1017 becomes 1024 and is
    // accepted.
    settings.IndexPageSize = roundUp(settings.IndexPageSize);
    settings.BlobBlockSize = roundUp(settings.BlobBlockSize);
    const auto raise = [&](std::uint16_t code) { engine.RaiseError(code, TableErrorNames(tableName)); };
    if (settings.Encrypted) {
        // Trimming serves only to measure the length; the stored password keeps its blanks.
        const std::size_t length = TrimBlanks(settings.Password).size();
        if (length < 1 || length > 128) raise(CAIRN_INVALIDPASSWORD);
    }
    if (settings.LocaleID != 0 && !engine.IsValidLocale(settings.LocaleID)) raise(CAIRN_CANNOTLOADLDDRV);
    if (settings.FieldCount < 1 || settings.FieldCount > MaxFieldCount) raise(CAIRN_FLDLIMIT);
    if (settings.IndexPageSize < 1024 || settings.IndexPageSize > 16384 || settings.IndexCount > 30)
        raise(CAIRN_INDEXLIMIT);
    if (settings.BlobBlockSize < 64 || settings.BlobBlockSize > 65536) raise(CAIRN_BLOBLIMIT);
}

void ValidateFieldDefinitions(TDataEngine& engine, const std::string& tableName, std::vector<TFieldDefinition>& fields)
{
    const TFieldChecker checker{engine, tableName};
    std::uint32_t offset = FirstFieldOffset;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        TFieldDefinition& field = fields[i];
        checker.CheckName(field, fields, i);
        checker.CheckDefinition(field, fields, i);
        // Must precede the copy into DataDecimals below, which would otherwise keep a stale value
        // for other types.
        if (field.DataType != TypeDecimal) field.Decimals = 0;
        field.DataSize = DataSizeOf(field.DataType, field.SubType, field.Length);
        field.DataDecimals = field.Decimals;
        // Tested in 32 bits before the offset is narrowed to 16. A first field at offset 25 with 4
        // data bytes ends at 25 + 4 + 1 = 30, which rounds to a record of 32 bytes; the next field
        // would start at 30.
        if (RoundedRecordLength(offset + field.DataSize + 1u) > MaxRecordLength)
            engine.RaiseError(CAIRN_RECTOOBIG, TableErrorNames(tableName));
        field.Offset = static_cast<std::uint16_t>(offset);
        offset += field.DataSize + 1u;
    }
}

}  // namespace cairn
