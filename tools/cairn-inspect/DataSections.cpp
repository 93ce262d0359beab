// The data file's sections: header, field definitions and record slots.

#include "InspectSections.h"

#include "db/engine/data/RecordLayout.h"

namespace cairn::inspect {

// Writes the header, the field definitions and the record slots as three members of a JSON object
// that the caller has already opened. Each section function writes its key and then one complete
// object or array, so the sections can follow one another in the caller's order. The prefix
// function is the exception: it opens nothing and adds its fields to the object in progress.
// Record values go through WriteFieldValue, which is given the address of the field's bytes inside
// the slot.
void WriteTableFilePrefixFields(TJsonWriter& json, const TTableFilePrefix& prefix)
{
    IntegerField(json, "UpdateStamp", prefix.UpdateStamp);
    IntegerField(json, "EmptySpace1", prefix.EmptySpace1);
    IntegerField(json, "VersionNum", prefix.VersionNum);
    HexField(json, "FileSignature", prefix.FileSignature);
}

void WriteDataHeaderSection(TJsonWriter& json, TInspectTable& table)
{
    const TDataHeader& h = table.DataFile.Header();
    json.Key("data_header");
    json.BeginObject();
    WriteTableFilePrefixFields(json, h);
    IntegerField(json, "NextFreeRecord", h.NextFreeRecord);
    IntegerField(json, "NextEndingRecord", h.NextEndingRecord);
    IntegerField(json, "LastRecordID", h.LastRecordID);
    IntegerField(json, "LastAutoIncID", h.LastAutoIncID);
    IntegerField(json, "RecordCount", h.RecordCount);
    IntegerField(json, "RecordLength", h.RecordLength);
    IntegerField(json, "FieldCount", h.FieldCount);
    IntegerField(json, "BlobFieldCount", h.BlobFieldCount);
    IntegerField(json, "BlobBlockSize", h.BlobBlockSize);
    IntegerField(json, "LastBlobSignature", h.LastBlobSignature);
    IntegerField(json, "IndexPageSize", h.IndexPageSize);
    json.Key("LastUpdated");
    // The text is empty when the stored number lies outside the range that can be converted; the
    // number itself is written then, so the key still gets a value.
    if (const std::string text = DateTimeText(table.DataFile.LastUpdated()); !text.empty()) json.String(text);
    else json.Real(h.LastUpdated);
    StringField(json, "Description", h.Description);
    BooleanField(json, "Encrypted", h.Encrypted);
    HexField(json, "Digest", h.Digest);
    IntegerField(json, "LocaleID", h.LocaleID);
    IntegerField(json, "UserMajorVersion", h.UserMajorVersion);
    IntegerField(json, "UserMinorVersion", h.UserMinorVersion);
    // Asked of the data file object, unlike the plain header fields around it, which come from h.
    BooleanField(json, "IsDirty", table.DataFile.IsDirtyOnDisk());
    HexField(json, "EmptySpace2", h.EmptySpace2);
    json.EndObject();
}

void WriteFieldsSection(TJsonWriter& json, TInspectTable& table)
{
    json.Key("fields");
    json.BeginArray();
    for (const TFieldDefinition& f : table.DataFile.FieldDefinitions()) {
        json.BeginObject();
        IntegerField(json, "FieldNum", f.FieldNum);
        StringField(json, "FieldName", f.FieldName);
        StringField(json, "Description", f.Description);
        IntegerField(json, "DataType", f.DataType);
        IntegerField(json, "SubType", f.SubType);
        IntegerField(json, "Length", f.Length);
        IntegerField(json, "Decimals", f.Decimals);
        IntegerField(json, "DataSize", f.DataSize);
        IntegerField(json, "DataDecimals", f.DataDecimals);
        // Counts from the start of the record to the field's indicator byte, not to its value.
        // With an offset of 25 the indicator is byte 25 and the value starts at byte 26.
        IntegerField(json, "Offset", f.Offset);
        BooleanField(json, "Required", f.Required);
        IntegerField(json, "CharCase", f.CharCase);
        StringField(json, "Minimum", f.Minimum);
        StringField(json, "Maximum", f.Maximum);
        StringField(json, "Default", f.Default);
        IntegerField(json, "Compression", f.Compression);
        BooleanField(json, "ExpressionField", f.ExpressionField);
        IntegerField(json, "ExpressionTokens", f.ExpressionTokens);
        BooleanField(json, "Hidden", f.Hidden);
        StringField(json, "FieldOrigin", f.FieldOrigin);
        IntegerField(json, "OriginFieldNum", f.OriginFieldNum);
        IntegerField(json, "FieldPos", f.FieldPos);
        StringField(json, "FieldDatabaseOrigin", f.FieldDatabaseOrigin);
        HexField(json, "EmptySpace", f.EmptySpace);
        json.EndObject();
    }
    json.EndArray();
}

void WriteRecordsSection(TJsonWriter& json, TInspectTable& table)
{
    TDataFile& file = table.DataFile;
    // Builds the layout from the definitions first: a damaged layout is
    // refused (8961) before any slot is read.
    const TRecordFormat format(table.Engine, file.TableName(), file.FieldDefinitions(), file.RecordLength(),
                               file.LocaleID());
    json.Key("records");
    json.BeginArray();
    // Goes through the slots by number and leaves none out, so deleted records appear too, with
    // whatever their field bytes still hold; "status" tells them apart. A read error is not caught
    // here and ends the output in the middle of the array.
    for (std::int32_t number = 1; number <= file.IOBlocksUsed(); ++number) {
        TBufferRef slot;
        file.ReadRecordSlot(nullptr, number, TBufferedFile::DirectionForward, slot);
        // A view into the buffer that slot holds, so slot has to live until the record's values
        // are written.
        const std::span<const std::uint8_t> record = slot->Data();
        json.BeginObject();
        IntegerField(json, "slot", number);
        IntegerField(json, "status", GetRecordStatus(record));
        IntegerField(json, "RecordID", GetRecordID(record));
        json.Key("values");
        json.BeginObject();
        for (const TFieldDefinition& field : format.Fields()) {
            // Expression fields get no entry under "values"; they are found only in the "fields"
            // section, where ExpressionField is true.
            if (field.ExpressionField) continue;
            json.Key(field.FieldName);
            WriteFieldValue(json, field, record.data() + field.Offset);
        }
        json.EndObject();
        json.EndObject();
    }
    json.EndArray();
}

}  // namespace cairn::inspect
