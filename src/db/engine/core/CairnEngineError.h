#pragma once
// The exception every engine error travels in. Its what() is
// "Cairn Engine Error # <code> <text>", the text built from the code and the
// names when the exception is created.

#include "db/engine/core/ErrorNames.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace cairn {

class ECairnEngineError : public std::runtime_error {
public:
    // Engine code raises through TDataEngine::RaiseError, which also keeps the
    // engine's last-error record; these build the exception alone.
    explicit ECairnEngineError(const TErrorRecord& Record);
    ECairnEngineError(std::uint16_t ErrorCode, const TErrorNames& Names);

    std::uint16_t ErrorCode() const noexcept { return FRecord.ErrorCode; }
    std::int32_t OSErrorCode() const noexcept { return FRecord.OSErrorCode; }
    std::int32_t SocketErrorCode() const noexcept { return FRecord.SocketErrorCode; }
    std::int32_t SystemErrorCode() const noexcept { return FRecord.SystemErrorCode; }
    const std::string& ErrorRemoteName() const noexcept { return FRecord.Names.RemoteName; }
    const std::string& ErrorUserName() const noexcept { return FRecord.Names.UserName; }
    const std::string& ErrorDatabaseName() const noexcept { return FRecord.Names.DatabaseName; }
    const std::string& ErrorTableName() const noexcept { return FRecord.Names.TableName; }
    const std::string& ErrorFieldName() const noexcept { return FRecord.Names.FieldName; }
    const std::string& ErrorIndexName() const noexcept { return FRecord.Names.IndexName; }
    const std::string& ErrorMessage() const noexcept { return FRecord.Names.Message; }
    const std::string& ErrorProcedureName() const noexcept { return FRecord.Names.ProcedureName; }
    const std::string& ErrorEventName() const noexcept { return FRecord.Names.EventName; }
    std::uint32_t ErrorLine() const noexcept { return FRecord.Names.Line; }
    std::uint32_t ErrorColumn() const noexcept { return FRecord.Names.Column; }

    // Short forms of the names.
    const std::string& RemoteName() const noexcept { return ErrorRemoteName(); }
    const std::string& UserName() const noexcept { return ErrorUserName(); }
    const std::string& DatabaseName() const noexcept { return ErrorDatabaseName(); }
    const std::string& TableName() const noexcept { return ErrorTableName(); }
    const std::string& FieldName() const noexcept { return ErrorFieldName(); }
    const std::string& IndexName() const noexcept { return ErrorIndexName(); }
    const std::string& Message() const noexcept { return ErrorMessage(); }
    std::uint32_t Line() const noexcept { return ErrorLine(); }
    std::uint32_t Column() const noexcept { return ErrorColumn(); }

    const TErrorRecord& Record() const noexcept { return FRecord; }

private:
    TErrorRecord FRecord;
};

}  // namespace cairn
