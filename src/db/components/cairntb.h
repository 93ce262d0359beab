#pragma once
// The database components: the engine, sessions and databases, and the table
// and query datasets the application logs and runs its scripts through.

#include "db/components/CairnDatabase.h"
#include "db/components/CairnEngine.h"
#include "db/components/CairnQuery.h"
#include "db/components/CairnSession.h"
#include "db/components/CairnTable.h"
#include "db/components/ComponentErrors.h"
#include "db/components/Field.h"
