/*
 * Checks a table structure in three stages, first the settings, then the fields and last the
 * indexes, which are checked against those fields.
 */
#include "db/engine/cursor/TableStructure.h"

#include "db/engine/data/FieldValidation.h"
#include "db/engine/index/IndexValidation.h"

namespace cairn {

void ValidateTableStructure(TDataEngine& Engine, const std::string& TableName, TTableStructure& Structure)
{
    TTableSettings settings;
    settings.LocaleID = Structure.LocaleID;
    settings.IndexPageSize = Structure.IndexPageSize;
    settings.BlobBlockSize = Structure.BlobBlockSize;
    settings.Encrypted = Structure.Encrypted;
    settings.Password = Structure.Password;
    settings.FieldCount = Structure.Fields.size();
    settings.IndexCount = Structure.IndexCount;
    ValidateTableSettings(Engine, TableName, settings);
    // Only the page size and the block size are taken back from the settings check. This must
    // precede the index check, which uses the page size as it stands afterwards.
    Structure.IndexPageSize = settings.IndexPageSize;
    Structure.BlobBlockSize = settings.BlobBlockSize;
    ValidateFieldDefinitions(Engine, TableName, Structure.Fields);
    ValidateIndexDefinitions(Engine, TableName, Structure.Fields, Structure.Indexes, Structure.IndexCount,
                             static_cast<std::uint32_t>(Structure.IndexPageSize));
}

}  // namespace cairn
