#pragma once
// The record-event and write-error callbacks that the engine component
// installs in the engine. Cursors call them through TDataEngine::Trigger and
// TDataEngine::Error.

#include <cstdint>
#include <exception>
#include <functional>

namespace cairn {

class TDataSession;
class TDataDirectory;
class TDataCursor;

enum class TTriggerType : std::uint8_t {
    BeforeInsert = 0,
    AfterInsert = 1,
    BeforeUpdate = 2,
    AfterUpdate = 3,
    BeforeDelete = 4,
    AfterDelete = 5,
};

enum class TErrorType : std::uint8_t {
    Insert = 0,
    Update = 1,
    Delete = 3,
};

// What the cursor does with a write error after the error hook ran.
enum class TErrorResponse : std::uint8_t {
    Fail = 0,   // raise the error again
    Abort = 1,  // end the operation silently
    Retry = 2,  // start the operation again
};

// Old and new record buffers; the hook may change the new one before an insert
// or change. RecordNumber is -1 when the record has none yet.
using TTriggerHook = std::function<void(TTriggerType Type, TDataSession* Session,
                                        const std::uint8_t* OldRecord, std::uint8_t* NewRecord,
                                        std::int32_t RecordNumber, TDataCursor* Cursor,
                                        TDataDirectory* Directory)>;

using TErrorHook = std::function<void(TErrorType Type, TDataSession* Session,
                                      TErrorResponse& Response, const std::exception& Error,
                                      std::uint8_t* Record, std::int32_t RecordNumber,
                                      TDataCursor* Cursor, TDataDirectory* Directory)>;

}  // namespace cairn
