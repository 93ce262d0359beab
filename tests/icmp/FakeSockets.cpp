/*
 * Simulates a raw socket in memory and builds the datagrams that pass through it. SendTo records
 * what was sent and queues the arrivals that Responder returns. WaitReadable then moves the shared
 * fake clock to the due time of the queue's head or by the whole timeout, and ReceiveFrom takes
 * that head. ReceiveFrom does not check for an empty queue, so call it after WaitReadable has
 * returned true. Datagrams leave in the order they were queued, even if a later one is due sooner.
 */
#include "FakeSockets.h"

#include "platform/net/NetExceptions.h"

#include <algorithm>
#include <arpa/inet.h>

namespace harrowmark::icmp::testing {

void TFakeSocketLayer::Deliver(std::uint32_t After, TNetBytes Bytes, platform::TPacketInfo Info)
{
    // The sum may wrap: 0xFFFFF000 + 0x2000 is stored as 0x1000.
    FQueue.push_back({FClock.Now + After, std::move(Bytes), std::move(Info)});
}

std::string TFakeSocketLayer::ResolveHost(const std::string& Host, platform::TIpVersion)
{
    if (Host.ends_with(".invalid")) {
        platform::RaiseSocketError(platform::NetErrorHostNotFound);
    }
    return Host;
}

platform::TResolvedHost TFakeSocketLayer::ResolveHostAnyVersion(const std::string& Host)
{
    const platform::TIpVersion Version =
        Host.find(':') != std::string::npos ? platform::TIpVersion::IPv6 : platform::TIpVersion::IPv4;
    return {ResolveHost(Host, Version), Version};
}

platform::TSocketLayer::THandle TFakeSocketLayer::AllocateRawSocket(platform::TIpVersion, int)
{
    return 100 + Opened++;
}

void TFakeSocketLayer::SetSocketOption(THandle, platform::TSocketOption, std::int32_t) {}

bool TFakeSocketLayer::WaitReadable(THandle, std::int32_t Milliseconds)
{
    Waits.push_back(Milliseconds);
    // Runs before the queue is looked at, so a datagram the hook delivers can still end this same
    // wait.
    if (OnWait) {
        OnWait();
    }
    if (!FQueue.empty()) {
        // Unsigned subtraction followed by the signed cast survives the wrap: 0x1000 - 0xFFFFF000
        // gives 8192 ms. An overdue datagram gives a negative value, and the max below keeps the
        // clock from going back.
        const auto due = static_cast<std::int32_t>(FQueue.front().At - FClock.Now);
        if (Milliseconds < 0 || due <= Milliseconds) {
            FClock.Now += static_cast<std::uint32_t>(std::max(due, 0));
            return true;
        }
    }
    // A negative timeout with an empty queue comes here too: it returns false at once and leaves
    // the clock alone.
    FClock.Now += static_cast<std::uint32_t>(std::max(Milliseconds, 0));
    return false;
}

std::size_t TFakeSocketLayer::ReceiveFrom(THandle, std::span<std::uint8_t> Buffer, platform::TPacketInfo& Info)
{
    TQueued next = std::move(FQueue.front());
    FQueue.pop_front();
    // The datagram is already off the queue, so the part that does not fit is lost, and Info stays
    // as the caller passed it.
    if (next.Bytes.size() > Buffer.size()) {
        std::copy_n(next.Bytes.begin(), Buffer.size(), Buffer.begin());
        throw platform::ENetMessageTooLong(Buffer.size());
    }
    std::copy(next.Bytes.begin(), next.Bytes.end(), Buffer.begin());
    Info = next.Info;
    return next.Bytes.size();
}

std::size_t TFakeSocketLayer::ReceiveMessage(THandle Socket, std::span<std::uint8_t> Buffer,
                                             platform::TIpVersion, platform::TPacketInfo& Info)
{
    return ReceiveFrom(Socket, Buffer, Info);
}

std::size_t TFakeSocketLayer::SendTo(THandle, const std::string& Address, std::uint16_t, platform::TIpVersion,
                                     std::span<const std::uint8_t> Data)
{
    Sent.emplace_back(Data.begin(), Data.end());
    SentTo.push_back(Address);
    if (Responder) {
        for (auto& arrival : Responder(Sent.back())) {
            Deliver(arrival.After, std::move(arrival.Bytes), std::move(arrival.Info));
        }
    }
    return Data.size();
}

void TFakeSocketLayer::CloseSocket(THandle)
{
    ++Closed;
}

namespace craft {

TNetBytes Ipv4(const std::string& Source, const std::string& Destination, std::uint8_t Ttl,
               const TNetBytes& Payload, std::uint8_t Protocol, int OptionWords)
{
    const std::size_t header = 20 + 4 * static_cast<std::size_t>(OptionWords);
    TNetBytes datagram(header, 0);
    // The low four bits hold the header length in 32-bit words: two option words make 28 bytes,
    // hence 0x47. More than ten option words would overflow into the version bits.
    datagram[0] = static_cast<std::uint8_t>(0x40 | (header / 4));
    const std::size_t total = header + Payload.size();
    datagram[2] = static_cast<std::uint8_t>(total >> 8);
    datagram[3] = static_cast<std::uint8_t>(total);
    datagram[8] = Ttl;
    datagram[9] = Protocol;
    inet_pton(AF_INET, Source.c_str(), &datagram[12]);
    inet_pton(AF_INET, Destination.c_str(), &datagram[16]);
    datagram.insert(datagram.end(), Payload.begin(), Payload.end());
    return datagram;
}

TNetBytes EchoReply(const TNetBytes& Request)
{
    TNetBytes reply = Request;
    reply[0] = 0;
    return reply;
}

TNetBytes IcmpQuoting(std::uint8_t Type, std::uint8_t Code, std::array<std::uint8_t, 4> Word,
                      const TNetBytes& Quoted)
{
    TNetBytes message(8 + Quoted.size());
    message[0] = Type;
    message[1] = Code;
    std::copy(Word.begin(), Word.end(), message.begin() + 4);
    std::copy(Quoted.begin(), Quoted.end(), message.begin() + 8);
    return message;
}

TNetBytes QuotedRequest(const TNetBytes& Request, std::size_t Keep)
{
    TNetBytes quoted = Ipv4("198.51.100.4", "192.0.2.7", 1, Request);
    // Cut after the header is written, so its length field still gives the full size. Keep = 28
    // leaves the header and the first 8 bytes of the message.
    quoted.resize(std::min(quoted.size(), Keep));
    return quoted;
}

}  // namespace craft

}  // namespace harrowmark::icmp::testing
