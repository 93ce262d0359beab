#include "IcmpPeer.h"

#include "icmp/Checksum.h"

#include <chrono>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace harrowmark::icmp::testing {
namespace {

std::uint64_t NowMs()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void SendTo(int Socket, std::uint32_t To, std::vector<std::uint8_t> Message)
{
    Message[2] = Message[3] = 0;
    const std::uint16_t sum = CalcCheckSum(Message);
    Message[2] = static_cast<std::uint8_t>(sum & 0xFF);
    Message[3] = static_cast<std::uint8_t>(sum >> 8);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = To;
    sendto(Socket, Message.data(), Message.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

}  // namespace

TIcmpPeer::TIcmpPeer(const TNetNamespace& Namespace, const TPeerScript& Script)
    : FNamespace(Namespace), FScript(Script)
{
    Namespace.Exec("sh -c 'echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all'");
    std::promise<int> opened;
    auto socketReady = opened.get_future();
    FThread = std::thread([this, &opened] {
        int socket = -1;
        {
            TInsideNamespace inside(FNamespace);
            socket = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        }
        opened.set_value(socket);
        if (socket >= 0) {
            Run(socket);
            close(socket);
        }
    });
    if (socketReady.get() < 0) {
        FThread.join();
        throw std::runtime_error("the peer cannot open a raw socket");
    }
}

TIcmpPeer::~TIcmpPeer()
{
    FStop = true;
    FThread.join();
}

std::vector<std::uint16_t> TIcmpPeer::Sequences() const
{
    const std::lock_guard lock(FLock);
    return FSequences;
}

void TIcmpPeer::Run(int Socket)
{
    std::vector<std::uint8_t> buffer(65536);
    while (!FStop) {
        pollfd entry{Socket, POLLIN, 0};
        if (poll(&entry, 1, 5) > 0) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t got = recvfrom(Socket, buffer.data(), buffer.size(), 0,
                                         reinterpret_cast<sockaddr*>(&from), &length);
            const std::size_t header = got > 0 ? static_cast<std::size_t>(buffer[0] & 0x0F) * 4 : 0;
            if (got > 0 && static_cast<std::size_t>(got) >= header + 8 && buffer[header] == 8) {
                Answer(Socket, from.sin_addr.s_addr, buffer.data() + header, static_cast<std::size_t>(got) - header);
            }
        }
        const std::uint64_t now = NowMs();
        std::erase_if(FPending, [&](const TPending& Pending) {
            if (Pending.Due > now) return false;
            SendTo(Socket, Pending.To, Pending.Message);
            return true;
        });
    }
}

void TIcmpPeer::Answer(int Socket, std::uint32_t From, const std::uint8_t* Icmp, std::size_t Length)
{
    bool first = false;
    {
        const std::lock_guard lock(FLock);
        first = FSequences.empty();
        FSequences.push_back(static_cast<std::uint16_t>(Icmp[6] | (Icmp[7] << 8)));
    }
    if (first && FScript.RouterAdvertisementFirst) {
        SendTo(Socket, From, {9, 0, 0, 0, 1, 2, 0, 30, 10, 201, 0, 2, 0, 0, 0, 0});
    }
    std::vector<std::uint8_t> reply(Icmp, Icmp + Length);
    reply[0] = 0;
    if (FScript.ForeignOversize != 0) {
        std::vector<std::uint8_t> foreign = reply;
        foreign[4] ^= 0xFF;  // another process's identifier
        foreign.resize(FScript.ForeignOversize, 0x5A);
        SendTo(Socket, From, foreign);
    }
    if (FScript.ReplySize != 0) {
        reply.resize(FScript.ReplySize, 0);
    }
    FPending.push_back({NowMs() + FScript.ReplyDelay, From, std::move(reply)});
}

}  // namespace harrowmark::icmp::testing
