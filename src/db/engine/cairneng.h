#pragma once
// Cairn's engine, the one header the layers above include for it: the engine
// and its errors, sessions and folders, tables and cursors with their
// structure and losses, field definitions, record layouts and the codings
// of their values.

#include "db/engine/core/CairnEngineError.h"
#include "db/engine/core/DataEngine.h"
#include "db/engine/core/ErrorCodes.h"
#include "db/engine/core/SafeObject.h"
#include "db/engine/cursor/DataCursor.h"
#include "db/engine/cursor/DataLossAccount.h"
#include "db/engine/cursor/TableStructure.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DataErrors.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/DateTimeCodec.h"
#include "db/engine/data/DecimalCodec.h"
#include "db/engine/data/FieldDefinition.h"
#include "db/engine/data/LiteralText.h"
#include "db/engine/data/RecordFormat.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/session/DataDirectory.h"
#include "db/engine/session/DataSession.h"
#include "db/engine/table/DataTable.h"
#include "db/engine/table/DirectoryTables.h"
