// TDataCursor: finding a field definition by its name.
#include "db/engine/core/DataEngine.h"
#include "db/engine/cursor/DataCursor.h"
#include "db/engine/session/DataDirectory.h"
#include "platform/Platform.h"

namespace cairn {

using harrowmark::platform::SameTextNoCase;

// Ignores case and returns the first match, as a reference into the cursor's own field list. An
// unknown name raises CAIRN_OUTOFRANGE with the field and table named, so callers need no check.
const TFieldDefinition& TDataCursor::GetFieldDefinitionByName(const std::string& Name) const
{
    for (const TFieldDefinition& field : FFieldDefinitions)
        if (SameTextNoCase(field.FieldName, Name))
            return field;
    TErrorNames names;
    names.FieldName = Name;
    names.TableName = ProperTableName();
    FDataDirectory.DataEngine().RaiseError(CAIRN_OUTOFRANGE, names);
}

}  // namespace cairn
