/*
 * Turns an errno value into an engine code with one switch and records both in the engine, so a
 * failing file call can report and return in one statement: ENOENT becomes -11010.
 */
#include "db/engine/file/OSErrorMap.h"

#include "db/engine/core/DataEngine.h"

#include <cerrno>

namespace cairn {

std::uint16_t MapOSError(int Errno)
{
    switch (Errno) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return CAIRN_OSENOENT;
    case EMFILE:
    case ENFILE:
        return CAIRN_OSEMFILE;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    // An exclusive create of an existing name ends here, and so reads as a refusal.
    case ETXTBSY:
    case EWOULDBLOCK:
        return CAIRN_OSEACCES;
    case EBADF:
        return CAIRN_OSEBADF;
    case ENOMEM:
        return CAIRN_OSENOMEM;
    case ENODEV:
    case ENXIO:
        return CAIRN_OSENODEV;
    case EXDEV:
        return CAIRN_OSENOTSAM;
    default:
        return CAIRN_OSUNKNOWN;
    }
}

std::int32_t ReportOSError(TDataEngine& DataEngine, int Errno)
{
    const std::uint16_t code = MapOSError(Errno);
    DataEngine.SetOSErrorNumber(code, Errno);
    return -static_cast<std::int32_t>(code);
}

}  // namespace cairn
