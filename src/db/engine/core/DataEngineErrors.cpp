// The error record and the hooks of TDataEngine.
#include "db/engine/core/DataEngine.h"

#include "db/engine/core/ErrorCatalog.h"

namespace cairn {

// Moves the pending numbers into a fresh record, so nothing of the previous error remains, and
// throws an exception built from it. The pending numbers are zeroed only after they are copied;
// left in place, they would be reported again with the next, unrelated error.
void TDataEngine::RaiseError(std::uint16_t ErrorCode, const TErrorNames& Names)
{
    std::unique_lock lock(FErrorSection);
    FLastError = TErrorRecord{};
    FLastError.ErrorCode = ErrorCode;
    FLastError.OSErrorCode = FOSErrorNumber;
    FLastError.SystemErrorCode = FSystemErrorNumber;
    FLastError.SocketErrorCode = FSocketErrorNumber;
    FLastError.Names = Names;
    FOSErrorNumber = 0;
    FSystemErrorNumber = 0;
    FSocketErrorNumber = 0;
    // Built under the lock so its texts are the ones of its own code.
    ECairnEngineError error(FLastError);
    lock.unlock();
    throw error;
}

void TDataEngine::SetOSErrorNumber(std::uint16_t Code, std::int32_t SystemError)
{
    // Both numbers change under one lock, so RaiseError cannot pair the code of one failure with
    // the errno of another. Leaving out SystemError overwrites an older errno with 0.
    std::lock_guard lock(FErrorSection);
    FOSErrorNumber = Code;
    FSystemErrorNumber = SystemError;
}

std::uint16_t TDataEngine::OSErrorNumber() const
{
    std::lock_guard lock(FErrorSection);
    return FOSErrorNumber;
}

void TDataEngine::SetSocketErrorNumber(std::int32_t Code)
{
    std::lock_guard lock(FErrorSection);
    FSocketErrorNumber = Code;
}

std::int32_t TDataEngine::SocketErrorNumber() const
{
    std::lock_guard lock(FErrorSection);
    return FSocketErrorNumber;
}

TErrorRecord TDataEngine::LastError() const
{
    std::lock_guard lock(FErrorSection);
    return FLastError;
}

// ErrorCode need not be the code last raised; only the names and numbers come from the last
// record. The lock is held during formatting because the record is read in place.
std::string TDataEngine::GetErrorString(std::uint16_t ErrorCode) const
{
    std::lock_guard lock(FErrorSection);
    return FormatErrorText(ErrorCode, FLastError);
}

std::string TDataEngine::TranslateErrorConstant(std::uint16_t Code)
{
    // The qualification is needed: the bare name would find this member and recurse without end.
    return cairn::TranslateErrorConstant(Code);
}

std::uint16_t TDataEngine::ConvertExceptionToCode(const std::exception& E)
{
    if (const auto* error = dynamic_cast<const ECairnEngineError*>(&E))
        return error->ErrorCode();
    return CAIRN_OSUNKNOWN;
}

std::uint16_t TDataEngine::ConvertExceptionToCode(const std::exception_ptr& E)
{
    try {
        // Rethrowing is the way to reach the object behind the pointer. A null pointer must not be
        // rethrown, so it falls through to CAIRN_OSUNKNOWN, as do exceptions not derived from
        // std::exception.
        if (E)
            std::rethrow_exception(E);
    } catch (const std::exception& error) {
        return ConvertExceptionToCode(error);
    } catch (...) {
    }
    return CAIRN_OSUNKNOWN;
}

void TDataEngine::SetTriggerHook(TTriggerHook Hook)
{
    std::lock_guard lock(FHookSection);
    FTriggerHook = std::move(Hook);
}

void TDataEngine::SetErrorHook(TErrorHook Hook)
{
    std::lock_guard lock(FHookSection);
    FErrorHook = std::move(Hook);
}

void TDataEngine::Trigger(TTriggerType Type, TDataSession* Session, const std::uint8_t* OldRecord,
                          std::uint8_t* NewRecord, std::int32_t RecordNumber, TDataCursor* Cursor,
                          TDataDirectory* Directory) const
{
    // The hook is copied under the lock and called after it, so a hook may install another hook or
    // cause further events without deadlocking. A call already under way keeps its own copy when
    // the hook is replaced.
    TTriggerHook hook;
    {
        std::lock_guard lock(FHookSection);
        hook = FTriggerHook;
    }
    if (hook)
        hook(Type, Session, OldRecord, NewRecord, RecordNumber, Cursor, Directory);
}

TErrorResponse TDataEngine::Error(TErrorType Type, TDataSession* Session, const std::exception& Error,
                                  std::uint8_t* Record, std::int32_t RecordNumber, TDataCursor* Cursor,
                                  TDataDirectory* Directory) const
{
    TErrorHook hook;
    {
        std::lock_guard lock(FHookSection);
        hook = FErrorHook;
    }
    // Passed to the hook by reference, so a hook that leaves it untouched gets Fail.
    TErrorResponse response = TErrorResponse::Fail;
    if (hook)
        hook(Type, Session, response, Error, Record, RecordNumber, Cursor, Directory);
    return response;
}

}  // namespace cairn
