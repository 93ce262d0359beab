#include "db/components/StatementExecution.h"

#include "db/engine/core/DataEngine.h"
#include "db/sql/StatementKinds.h"

namespace cairn {

void ExecutePrepared(TQueryStatement& Statement, TDataDirectory& Directory)
{
    // No statement kind can be carried out by this engine yet: say which one
    // was refused, as the parser does for the kinds it does not run.
    TErrorNames Names;
    Names.DatabaseName = Directory.DatabaseName();
    Names.TableName = Statement.FTableName;
    Names.Message = StatementTypeName(Statement.FStatementType) + " statements cannot be executed";
    Directory.DataEngine().RaiseError(CAIRN_SQLEXEC, Names);
}

}  // namespace cairn
