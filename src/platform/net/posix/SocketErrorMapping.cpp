/*
 * Turns errno values and getaddrinfo() results into one set of socket error codes by two switches
 * that keep no state. The resolver's function hands a system failure on to the errno function, so
 * a cause gets the same code by either way: ENOMEM and EAI_MEMORY both give 10055.
 */
#include "platform/net/posix/SocketErrorMapping.h"

#include <cerrno>
#include <netdb.h>

namespace harrowmark::platform {

int SocketErrorFromErrno(int Errno)
{
    switch (Errno) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    // Several errno values may share a code, as these two do, so a code cannot be turned back into
    // its errno.
    case EACCES:
    case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE:
    case ENFILE: return 10024;
    // Linux gives EWOULDBLOCK the same value, so a case of its own would not compile.
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS:
    case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOTEMPTY: return 10066;
    default: return Errno;
    }
}

// SystemErrno counts only with EAI_SYSTEM; the caller must read errno before another call changes
// it.
int SocketErrorFromResolver(int Result, int SystemErrno)
{
    switch (Result) {
    case EAI_MEMORY: return 10055;
    case EAI_SYSTEM: return SocketErrorFromErrno(SystemErrno);
    // A name that does not exist, a resolver that cannot be reached and a
    // name without an address of the family all mean the host is not found.
    default: return 11001;
    }
}

}  // namespace harrowmark::platform
