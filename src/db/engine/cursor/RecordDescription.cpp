/*
 * Turns the raw bytes of one record into a line of text and a verdict on its values. Each field
 * that is not an expression is first tested on its bytes, then spelled by the export's value
 * writer; either step can clear ValuesValid, and the walk still goes on to the last field.
 */
#include "db/engine/cursor/RecordDescription.h"

#include "db/engine/cursor/ExportValueText.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/RecordLayout.h"

#include <vector>

namespace cairn {

namespace {

// A stored value that the export text would accept but no write produces.
bool OutsideItsType(const TFieldDefinition& Field, std::span<const std::uint8_t> Record)
{
    const std::uint8_t indicator = Record[Field.Offset];
    if (indicator > 1) return true;
    // The two value bytes follow the indicator byte and count only when it is 1: a Boolean holding
    // 2 fails with indicator 1 and passes with indicator 0.
    return Field.DataType == TypeBoolean && indicator == 1 && GetU16(Record.data() + Field.Offset + 1) > 1;
}

}  // namespace

TRecordDescription DescribeRecord(const TRecordFormat& Format, std::span<const std::uint8_t> Record)
{
    TRecordDescription description;
    description.Text = "RecordID " + std::to_string(GetRecordID(Record));
    const TExportValueText values{TExportSettings{}};
    std::vector<char> text;
    const char* separator = "; ";
    for (const TFieldDefinition& field : Format.Fields()) {
        if (field.ExpressionField) continue;
        description.Text += separator + field.FieldName + ' ';
        separator = ", ";
        if (OutsideItsType(field, Record)) {
            description.Text += "(not valid)";
            description.ValuesValid = false;
        } else if (field.DataType == TypeBlob) {
            description.Text += TRecordFormat::IsBlank(field, Record) ? "NULL" : "(BLOB)";
        } else if (TRecordFormat::IsBlank(field, Record)) {
            description.Text += "NULL";
        } else {
            // Append writes through a bare pointer, so the buffer must have the field's full
            // length before its address is taken.
            text.resize(values.MaxLength(field));
            char* end = text.data();
            if (values.Append(field, Record, end)) {
                description.Text.append(text.data(), end);
            } else {
                description.Text += "(not valid)";
                description.ValuesValid = false;
            }
        }
    }
    return description;
}

}  // namespace cairn
