/*
 * Turns a message and its script position into an engine error: both methods fill a TErrorNames
 * from the shared context fields and end in RaiseError.
 */
#include "db/sql/SqlErrorSource.h"

namespace cairn {

void TSqlErrorSource::Error(const std::string& Message, std::uint32_t Line, std::uint32_t Column) const
{
    TErrorNames names;
    names.DatabaseName = FErrorDBName;
    names.TableName = FErrorTableName;
    names.Message = Message + " in " + FErrorContext;
    names.Line = Line;
    names.Column = Column;
    // The position travels in the names alone here; the message text does not repeat it.
    FEngine.RaiseError(FErrorCode, names);
}

void TSqlErrorSource::ExecutionError(const std::string& Message, std::uint32_t Line, std::uint32_t Column) const
{
    TErrorNames names;
    names.DatabaseName = FErrorDBName;
    names.TableName = FErrorTableName;
    names.Message = Message + " at line " + std::to_string(Line) + ", column " + std::to_string(Column) + " in " +
                    FErrorContext;
    names.Line = Line;
    names.Column = Column;
    // The code is fixed, so setting FErrorCode changes parse errors only.
    FEngine.RaiseError(CAIRN_SQLEXEC, names);
}

}  // namespace cairn
