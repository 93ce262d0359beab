// The data file's header checks: CheckHeader raises at the first finding,
// RepairHeader reports every finding and, unless only verifying, fixes it.

#include <algorithm>
#include <string>

#include "db/engine/core/DataEngine.h"
#include "db/engine/data/DataFile.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/FieldLiterals.h"
#include "db/engine/data/FieldValidation.h"
#include "platform/Platform.h"

namespace cairn {

using harrowmark::platform::SameTextNoCase;
using harrowmark::platform::TrimBlanks;

namespace {

enum class TCheckMode { Check,
                        Verify,
                        Repair };

// Collects findings: raises 8961 in check mode, else logs each with the
// suffix of its mode and tells the caller whether to apply the fix.
class THeaderFindings {
public:
    THeaderFindings(TCheckMode mode, const std::function<void(const std::string&)>& log,
                    const std::function<void()>& raise)
        : FMode(mode), FLog(log), FRaise(raise) {}

    // Returns true when the fix is to be applied.
    bool Found(const std::string& message, bool fixable = true)
    {
        // Set in each mode, because RepairHeader bases its result on it even when the finding was
        // fixed.
        FAny = true;
        if (FMode == TCheckMode::Check) FRaise();
        std::string text = message;
        if (FMode == TCheckMode::Repair) text += fixable ? ", error fixed" : ", error cannot be fixed";
        if (FLog) FLog(text);
        // Callers write their fix behind this result, so in Verify mode the same code runs through
        // the fields without changing them.
        return FMode == TCheckMode::Repair && fixable;
    }

    bool Any() const { return FAny; }

private:
    TCheckMode FMode;
    // Both functions are held by reference, so the caller must keep them in named variables that
    // outlive this object. A lambda passed straight to the constructor would become a temporary
    // std::function and leave a dangling reference.
    const std::function<void(const std::string&)>& FLog;
    const std::function<void()>& FRaise;
    bool FAny = false;
};

// Cuts the name to FieldNameCapacity bytes, so a prefix put before a full-length name pushes out
// its last characters.
std::string Cut(std::string text)
{
    if (text.size() > FieldNameCapacity) text.resize(FieldNameCapacity);
    return text;
}

// The position counts from 1 and the vector from 0. The three tests on the name itself exclude
// each other, and the duplicate test then runs on the name they leave, which in repair may be a
// new one.
void CheckName(TFieldDefinition& field, std::size_t position, const std::vector<TFieldDefinition>& fields,
               THeaderFindings& findings)
{
    const std::string& name = field.FieldName;
    const std::string number = std::to_string(position);
    // This test comes first because the next branch reads name.front(), which needs a non-empty
    // string.
    if (TrimBlanks(name).empty()) {
        if (findings.Found("Invalid field name (blank) for field # " + number + " in table header"))
            field.FieldName = "Repaired_Fld" + number;
    } else if (!IsValidNameStart(name.front())) {
        if (findings.Found("Invalid field name (first character) for field " + name + " in table header"))
            field.FieldName = Cut(std::string(1, '_').append(name, 0, FieldNameCapacity));
    } else if (name.size() > FieldNameCapacity) {
        if (findings.Found("Invalid field name (too long) for field " + name + " in table header"))
            field.FieldName = Cut(name);
    }
    // Compares only with the fields before this one, so the first holder of a name keeps it and
    // the later one is renamed. A third field "City" that repeats the first becomes "_3City". For
    // position 1 the loop does not run.
    for (std::size_t other = 0; other + 1 < position; ++other) {
        if (SameTextNoCase(TrimBlanks(fields[other].FieldName), TrimBlanks(field.FieldName))) {
            if (findings.Found("Invalid field name (duplicate) for field " + field.FieldName + " in table header"))
                // The number goes in front, and an underscore before it: a
                // name starting with a digit would fail the next check.
                field.FieldName = Cut(std::string(1, '_').append(number).append(field.FieldName));
            break;
        }
    }
}

void CheckType(TFieldDefinition& field, THeaderFindings& findings)
{
    const std::string& name = field.FieldName;
    if (field.DataType == 0)
        findings.Found("Invalid field data type (Unknown) for field " + name + " in table header", false);
    if (HasDeclaredLength(field.DataType)) {
        const std::string message =
            "Invalid field length for field " + name + " in table header (" + std::to_string(field.Length) + ")";
        if (field.Length == 0) {
            findings.Found(message, false);
        } else if (field.Length > MaxDeclaredLength(field.SubType) && findings.Found(message)) {
            field.Length = MaxDeclaredLength(field.SubType);
            field.DataSize = DataSizeOf(field.DataType, field.SubType, field.Length);
        }
    } else if (field.Length != 0 && findings.Found("Invalid field length for field " + name + " in table header")) {
        field.Length = 0;
    }
    const struct {
        std::string* text;
        const char* what;
    } texts[] = {
        {&field.Default, "default"}, {&field.Minimum, "minimum"}, {&field.Maximum, "maximum"}};
    for (const auto& t : texts) {
        if (!IsValidLiteralForType(field.DataType, *t.text) &&
            findings.Found(std::string("Invalid ") + t.what + " value for field " + name + " in table header"))
            t.text->clear();
    }
    if (field.DataType != TypeDecimal && field.Decimals != 0 &&
        findings.Found("Invalid field decimals for field " + name + " in table header")) {
        field.Decimals = 0;
        field.DataDecimals = 0;
    }
}

// The bytes a table file gives a fixed set of values, and the computed-field
// settings that only query results use. None of them moves a field, so each
// is reported and set to what a table file holds.
void CheckSettings(TFieldDefinition& field, THeaderFindings& findings)
{
    const std::string where = " for field " + field.FieldName + " in table header";
    // Only a wide subtype changes the size: any other unknown one reads as plain.
    if (!IsKnownSubType(field.DataType, field.SubType) && findings.Found("Invalid field subtype" + where))
        field.SubType = SubTypeNone;
    // A length out of range is the length check's finding, which mends the size.
    const bool lengthInRange = !HasDeclaredLength(field.DataType) ||
                               (field.Length >= 1 && field.Length <= MaxDeclaredLength(field.SubType));
    const std::uint16_t derived = DataSizeOf(field.DataType, field.SubType, field.Length);
    if (lengthInRange && field.DataSize != derived && findings.Found("Invalid field size" + where))
        field.DataSize = derived;
    if (field.Required > 1 && findings.Found("Invalid required flag" + where)) field.Required = 1;
    if (field.CharCase > 2 && findings.Found("Invalid character case" + where)) field.CharCase = 0;
    const bool compressible = field.DataType == TypeBlob;
    if (field.Compression > (compressible ? 9 : 0) && findings.Found("Invalid compression" + where))
        field.Compression = 0;
    if ((field.ExpressionField || field.ExpressionTokens != 0 || field.Hidden) &&
        findings.Found("Invalid computed field settings" + where)) {
        field.ExpressionField = field.Hidden = false;
        field.ExpressionTokens = 0;
    }
}

// Mends (as findings allow) each field and returns the running length
// after the last; BlobFields gets the number of BLOB fields.
std::uint32_t RepairFields(std::vector<TFieldDefinition>& fields, THeaderFindings& findings,
                           std::uint16_t& blobFields)
{
    std::uint32_t running = FirstFieldOffset;
    blobFields = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        TFieldDefinition& field = fields[i];
        field.DataDecimals = field.Decimals;
        CheckName(field, i + 1, fields, findings);
        CheckSettings(field, findings);
        CheckType(field, findings);
        field.DataSize = DataSizeOf(field.DataType, field.SubType, field.Length);
        if (field.Offset != running &&
            findings.Found("Invalid field offset for field " + field.FieldName + " in table header"))
            field.Offset = static_cast<std::uint16_t>(running);
        if (field.FieldNum != i + 1 &&
            findings.Found("Invalid field number for field " + field.FieldName + " in table header"))
            field.FieldNum = static_cast<std::uint16_t>(i + 1);
        running += field.DataSize + 1u;
        blobFields += field.DataType == TypeBlob ? 1 : 0;
    }
    return running;
}

// The slot length the fields give, within what the header can hold.
std::uint16_t SlotLength(std::uint32_t running)
{
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(RoundedRecordLength(running), 65535));
}

}  // namespace

std::uint16_t TDataFile::RepairedRecordLength() const
{
    const std::function<void(const std::string&)> noLog;
    const std::function<void()> noRaise;
    THeaderFindings findings(TCheckMode::Repair, noLog, noRaise);
    std::vector<TFieldDefinition> fields = FFields;
    std::uint16_t blobFields = 0;
    return SlotLength(RepairFields(fields, findings, blobFields));
}

// Needs the header and the field definitions in memory. The findings carry empty texts because the
// raise callback throws before a text is used.
void TDataFile::CheckHeader()
{
    if (!DataEngine().IsValidLocale(FHeader.LocaleID)) RaiseTableError(CAIRN_CANNOTLOADLDDRV);
    const std::function<void(const std::string&)> noLog;
    const std::function<void()> raise = [this] { RaiseTableError(CAIRN_HEADERCORRUPT); };
    THeaderFindings findings(TCheckMode::Check, noLog, raise);
    // Check mode raises at the first finding, so the copy is never half repaired.
    std::vector<TFieldDefinition> fields = FFields;
    // Each field must start where the one before ended, and takes DataSize plus one byte. With
    // sizes 4 and 10 the second field is expected at FirstFieldOffset + 5, and the fields end at
    // FirstFieldOffset + 16.
    std::uint32_t running = FirstFieldOffset;
    std::uint16_t blobFields = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        TFieldDefinition& field = fields[i];
        field.DataSize = DataSizeOf(field.DataType, field.SubType, field.Length);
        CheckName(field, i + 1, fields, findings);
        CheckType(field, findings);
        if (field.Offset != running || field.FieldNum != i + 1) findings.Found("");
        running += field.DataSize + 1u;
        blobFields += field.DataType == TypeBlob ? 1 : 0;
    }
    if (FHeader.RecordLength != RoundedRecordLength(running) || blobFields != FHeader.BlobFieldCount) findings.Found("");
    // Bytes past the slots the header counts are what an insert leaves when
    // its writer dies between writing the slot and the header: the header
    // is what counts, the next insert writes over them, and the check and
    // repair still report them. A file shorter than its header says is damage.
    const std::int64_t inFile = std::max<std::int64_t>(0, GetSize() - HeaderSize()) / RoundedRecordLength(running);
    // NextEndingRecord is the number the next appended slot gets, so 11 means ten slots in use.
    // NextFreeRecord may be 0, which is an empty free chain, or one of those ten.
    const std::int64_t counted = std::int64_t{FHeader.NextEndingRecord} - 1;
    if (counted < 0 || counted > inFile || FHeader.NextFreeRecord < 0 || FHeader.NextFreeRecord > counted)
        findings.Found("");
}

bool TDataFile::RepairHeader(TBufferCursor* cursor, bool verifyOnly)
{
    // A null cursor or one of another class gives null here; the findings then go unlogged, but
    // the result still tells of them.
    auto* logCursor = dynamic_cast<TRepairLogCursor*>(cursor);
    return RepairHeader(verifyOnly, [logCursor](const std::string& message) {
        if (logCursor != nullptr) logCursor->LogMessage(message);
    });
}

bool TDataFile::RepairHeader(bool verifyOnly, const std::function<void(const std::string&)>& log)
{
    const std::function<void()> noRaise;
    THeaderFindings findings(verifyOnly ? TCheckMode::Verify : TCheckMode::Repair, log, noRaise);
    // Verifying changes nothing, not even the derived sizes in memory.
    std::vector<TFieldDefinition> scratch;
    std::vector<TFieldDefinition>& fields = verifyOnly ? (scratch = FFields) : FFields;
    std::uint16_t blobFields = 0;
    const std::uint16_t length = SlotLength(RepairFields(fields, findings, blobFields));
    if (FHeader.RecordLength != length && findings.Found("Invalid physical record length in table header"))
        FHeader.RecordLength = length;
    const std::int64_t slotBytes = std::max<std::int64_t>(0, GetSize() - HeaderSize());
    const std::int64_t slots = slotBytes / length;
    if (slotBytes % length != 0 &&
        findings.Found("Physical records not aligned on even record size boundaries")) {
        TFileSectionLock section(*this);
        Seek(0, HeaderSize() + slots * length);
        Write(nullptr, 0);
    }
    if (FHeader.NextEndingRecord != slots + 1 && findings.Found("Physical record count not correct"))
        FHeader.NextEndingRecord = static_cast<std::int32_t>(slots + 1);
    if ((FHeader.NextFreeRecord < 0 || FHeader.NextFreeRecord > slots) &&
        findings.Found("Invalid next free record pointer"))
        FHeader.NextFreeRecord = 0;
    if (FHeader.BlobFieldCount != blobFields && findings.Found("Invalid BLOB field count in table header"))
        FHeader.BlobFieldCount = blobFields;
    // A plain table has no password to check.
    if (!FHeader.Encrypted && FHeader.Digest != TMd5Digest{} &&
        findings.Found("Invalid password digest in table header, the table is not enciphered"))
        FHeader.Digest = TMd5Digest{};
    if (!verifyOnly) {
        FHeader.VersionNum = CurrentVersionNum;
        FHeader.NextFreeRecord = 0;
        FHeader.IsDirty = true;
        FFieldsAreDirty = true;
    }
    return !findings.Any();
}

}  // namespace cairn
