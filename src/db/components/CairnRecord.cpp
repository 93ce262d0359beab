/*
 * Presents a cursor's record buffer as dataset fields without copying it: the constructor opens
 * the dataset, which takes its field definitions from the cursor, and reads and writes then go
 * straight to the buffer.
 */
#include "db/components/CairnRecord.h"

#include "db/components/CairnDataSet.h"

namespace cairn {

TCairnRecord::TCairnRecord(TDataCursor& Cursor, std::uint8_t* Record)
    : FCursor(Cursor), FRecord(Record, Record ? Cursor.RecordSize() : 0)
{
    Open();
}

TCairnRecord::~TCairnRecord()
{
    Close();
}

void TCairnRecord::OpenCursor()
{
    SetFieldDefs(VisibleFieldDefs(FCursor));
}

std::uint16_t TCairnRecord::ValueSize(const TFieldDef& Def) const
{
    return FieldValueSize(FCursor, Def);
}

bool TCairnRecord::GetFieldData(const TField& Field, std::span<std::uint8_t> Value) const
{
    // A null record became an empty span in the constructor; it reads as having no values and
    // ignores writes.
    if (FRecord.empty()) return false;
    return !FCursor.RecordFormat().GetField(Field.FieldNo(), FRecord, Value);
}

void TCairnRecord::SetFieldData(TField& Field, std::optional<std::span<const std::uint8_t>> Value)
{
    if (FRecord.empty()) return;
    if (Value) FCursor.RecordFormat().PutField(Field.FieldNo(), FRecord, *Value);
    else FCursor.RecordFormat().PutNull(Field.FieldNo(), FRecord);
}

}  // namespace cairn
