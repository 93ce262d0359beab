// The socket errors as operators read them: every code with its text, and the
// operating-system failures that lead to each code.

#include <gtest/gtest.h>

#include <cerrno>
#include <netdb.h>
#include <set>
#include <string>
#include <vector>

#include "platform/net/NetExceptions.h"
#include "platform/net/posix/SocketErrorMapping.h"

namespace harrowmark::platform {
namespace {

// One row is checked in both directions: from the code to its text, and from each errno to the
// code. Several errno values may share a code, as EACCES and EPERM both become 10013.
struct TErrorCase {
    int Code;
    const char* Text;
    std::vector<int> Errnos;  // the errno values that become Code
};

// Texts are compared character for character, so punctuation counts: 10066 is expected without a
// final full stop, unlike the other rows. A new row also changes the count that the test below
// expects.
const TErrorCase ErrorCases[] = {
    {10004, "Interrupted system call.", {EINTR}},
    {10009, "Bad file number.", {EBADF}},
    {10013, "Access denied.", {EACCES, EPERM}},
    {10014, "Buffer fault.", {EFAULT}},
    {10022, "Invalid argument.", {EINVAL}},
    {10024, "Too many open files.", {EMFILE, ENFILE}},
    {10035, "Operation would block.", {EAGAIN}},
    {10036, "Operation now in progress.", {EINPROGRESS}},
    {10037, "Operation already in progress.", {EALREADY}},
    {10038, "Socket operation on non-socket.", {ENOTSOCK}},
    {10039, "Destination address required.", {EDESTADDRREQ}},
    {10040, "Message too long.", {EMSGSIZE}},
    {10041, "Protocol wrong type for socket.", {EPROTOTYPE}},
    {10042, "Bad protocol option.", {ENOPROTOOPT}},
    {10043, "Protocol not supported.", {EPROTONOSUPPORT}},
    {10044, "Socket type not supported.", {ESOCKTNOSUPPORT}},
    {10045, "Operation not supported on socket.", {EOPNOTSUPP}},
    {10046, "Protocol family not supported.", {EPFNOSUPPORT}},
    {10047, "Address family not supported by protocol family.", {EAFNOSUPPORT}},
    {10048, "Address already in use.", {EADDRINUSE}},
    {10049, "Cannot assign requested address.", {EADDRNOTAVAIL}},
    {10050, "Network is down.", {ENETDOWN}},
    {10051, "Network is unreachable.", {ENETUNREACH}},
    {10052, "Net dropped connection or reset.", {ENETRESET}},
    {10053, "Software caused connection abort.", {ECONNABORTED}},
    {10054, "Connection reset by peer.", {ECONNRESET}},
    {10055, "No buffer space available.", {ENOBUFS, ENOMEM}},
    {10056, "Socket is already connected.", {EISCONN}},
    {10057, "Socket is not connected.", {ENOTCONN}},
    {10058, "Cannot send or receive after socket is closed.", {ESHUTDOWN}},
    {10059, "Too many references, cannot splice.", {ETOOMANYREFS}},
    {10060, "Connection timed out.", {ETIMEDOUT}},
    {10061, "Connection refused.", {ECONNREFUSED}},
    {10062, "Too many levels of symbolic links.", {ELOOP}},
    {10063, "File name too long.", {ENAMETOOLONG}},
    {10064, "Host is down.", {EHOSTDOWN}},
    {10065, "No route to host.", {EHOSTUNREACH}},
    {10066, "Directory not empty", {ENOTEMPTY}},
    {11001, "Host not found.", {}},  // only from a failed lookup
};

TEST(SocketErrors, EveryCodeHasItsTextAndItsOperatingSystemErrors)
{
    // Collects the distinct codes, so that a row removed, added or entered twice in place of
    // another shows up in the final count of 39.
    std::set<int> Codes;
    for (const TErrorCase& Case : ErrorCases) {
        SCOPED_TRACE(Case.Code);
        Codes.insert(Case.Code);
        EXPECT_EQ(SocketErrorText(Case.Code), Case.Text);
        const ENetSocketError Error(Case.Code);
        EXPECT_EQ(Error.LastError(), Case.Code);
        // The full message for 10013 is "Socket Error # 10013", a carriage return and line feed,
        // then "Access denied."
        EXPECT_EQ(std::string(Error.what()), "Socket Error # " + std::to_string(Case.Code) + "\r\n" + Case.Text);
        for (int Errno : Case.Errnos) EXPECT_EQ(SocketErrorFromErrno(Errno), Case.Code) << "errno " << Errno;
    }
    EXPECT_EQ(Codes.size(), 39u);
}

TEST(SocketErrors, CodesOutsideTheTableCarryNoText)
{
    // The values lie outside the listed codes: 10067 comes just after 10066 and 11002 just after
    // 11001, while EIO is a plain errno that no row lists.
    for (int Code : {0, 10000, 10067, 11002, EIO}) {
        EXPECT_EQ(SocketErrorText(Code), "") << Code;
        // The line break stays even when no text follows it.
        EXPECT_EQ(std::string(ENetSocketError(Code).what()), "Socket Error # " + std::to_string(Code) + "\r\n");
    }
    EXPECT_EQ(SocketErrorFromErrno(EIO), EIO) << "an errno without a code passes unchanged";
}

TEST(SocketErrors, EveryFailedLookupIsHostNotFound)
{
    // The second argument is the errno that goes with the lookup result. It is 0 here, as these
    // results are mapped by themselves.
    for (int Result : {EAI_NONAME, EAI_AGAIN, EAI_FAIL, EAI_NODATA, EAI_FAMILY, EAI_ADDRFAMILY})
        EXPECT_EQ(SocketErrorFromResolver(Result, 0), 11001) << Result;
    // Running out of memory is the exception among the lookup results: it gives the same code as
    // ENOMEM in the table.
    EXPECT_EQ(SocketErrorFromResolver(EAI_MEMORY, 0), 10055);
    // EAI_SYSTEM means that the reason is in errno, so the result follows the errno mapping:
    // ECONNREFUSED becomes 10061.
    EXPECT_EQ(SocketErrorFromResolver(EAI_SYSTEM, ECONNREFUSED), 10061);
}

TEST(SocketErrors, NotASocketIsItsOwnKind)
{
    EXPECT_THROW(RaiseSocketError(10038), ENetNotASocket);
    try {
        RaiseSocketError(10013);
        // Reached only when nothing was raised. ADD_FAILURE does not throw, so the handlers below
        // are not entered by it.
        ADD_FAILURE();
    } catch (const ENetNotASocket&) {
        // This handler stands before the general one so that an error of the special kind is
        // reported here and cannot pass by its number alone.
        ADD_FAILURE() << "10013 is not 10038";
    } catch (const ENetSocketError& e) {
        EXPECT_EQ(e.LastError(), 10013);
    }
}

}  // namespace
}  // namespace harrowmark::platform
