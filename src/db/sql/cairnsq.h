#pragma once
// Cairn's SQL front end: split a script into statements, prepare each one into
// a parsed statement, and convert literal texts.

#include "db/sql/QueryStatement.h"
#include "db/sql/ScriptSplitter.h"
#include "db/sql/ScriptText.h"
#include "db/sql/SqlLiterals.h"
#include "db/sql/StatementKinds.h"
