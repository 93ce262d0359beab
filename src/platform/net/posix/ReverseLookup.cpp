/*
 * Turns a numeric IPv4 or IPv6 address into its host name through the system resolver; text that
 * is neither, or an address without a name, gives an empty string.
 */
#include "platform/net/ReverseLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace harrowmark::platform {

std::string ReverseLookup(const std::string& Address)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET, Address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        length = sizeof *v4;
    } else if (inet_pton(AF_INET6, Address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        length = sizeof *v6;
    } else {
        return {};
    }
    char name[NI_MAXHOST] = {};
    // NI_NAMEREQD makes a missing name an error; without it getnameinfo would return the numeric
    // address as if it were a name.
    if (getnameinfo(reinterpret_cast<sockaddr*>(&storage), length, name, sizeof name, nullptr, 0, NI_NAMEREQD) != 0) {
        return {};
    }
    return name;
}

}  // namespace harrowmark::platform
