#pragma once
// Carries out a prepared statement in a folder: the one place where the
// query component hands a statement to the engine's statement execution.

#include "db/engine/session/DataDirectory.h"
#include "db/sql/QueryStatement.h"

namespace cairn {

void ExecutePrepared(TQueryStatement& Statement, TDataDirectory& Directory);

}  // namespace cairn
