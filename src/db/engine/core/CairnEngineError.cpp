/*
 * Builds the engine's exception, formatting its message once at construction and keeping the
 * record for the accessors.
 */
#include "db/engine/core/CairnEngineError.h"

#include "db/engine/core/ErrorCatalog.h"

namespace cairn {
namespace {

TErrorRecord MakeRecord(std::uint16_t ErrorCode, const TErrorNames& Names)
{
    TErrorRecord record;
    record.ErrorCode = ErrorCode;
    record.Names = Names;
    return record;
}

}  // namespace

ECairnEngineError::ECairnEngineError(const TErrorRecord& Record)
    : std::runtime_error(FormatEngineErrorMessage(Record.ErrorCode, Record)), FRecord(Record)
{
}

// Wraps code and names in a record and delegates, so both forms get their text the same way.
ECairnEngineError::ECairnEngineError(std::uint16_t ErrorCode, const TErrorNames& Names)
    : ECairnEngineError(MakeRecord(ErrorCode, Names))
{
}

}  // namespace cairn
