// One echo exchange without the network: composing the request, writing its
// checksum, and classifying the reply (and an ICMP error quoting it).

#include "icmp/Checksum.h"
#include "icmp/EchoClassifier.h"
#include "icmp/EchoRequest.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>

namespace harrowmark::icmp {
namespace {

constexpr std::uint16_t Identifier = 0x1234;
constexpr std::uint16_t Sequence = 3489;

TEchoRequest Request(std::int32_t PacketSize)
{
    // The 1000 here is also the third value of the exchanges below, and the identifier and
    // sequence number are shared with them, so that a reply to this request belongs to that
    // exchange.
    return {Net_IPv4, Identifier, Sequence, 1000, PacketSize, {}};
}

// The request behind a 20-byte IPv4 header, as it comes back from the peer.
TNetBytes Reply(const TNetBytes& Message)
{
    // 0x45 is IPv4 with a header of five 32-bit words, 20 bytes; 64 is the hop limit and 1 the
    // protocol, ICMP. The total length stays 0, so the received size has to be passed separately.
    static constexpr std::uint8_t Header[] = {0x45, 0, 0, 0, 0, 0, 0, 0, 64, 1, 0, 0, 192, 0, 2, 7, 198, 51, 100, 4};
    TNetBytes datagram(sizeof Header + Message.size());
    std::copy(std::begin(Header), std::end(Header), datagram.begin());
    std::copy(Message.begin(), Message.end(), datagram.begin() + sizeof Header);
    datagram[20] = 0;  // echo reply
    return datagram;
}

// A host-unreachable message quoting the whole request.
TNetBytes Unreachable(const TNetBytes& Message)
{
    // Type 3, code 1, then six zero bytes complete the 8-byte ICMP header, so the quoted IP header
    // starts at offset 28.
    TNetBytes datagram{0x45, 0, 0, 0, 0, 0, 0, 0, 64, 1, 0, 0, 203, 0, 113, 1, 198, 51, 100, 4,
                       3, 1, 0, 0, 0, 0, 0, 0};
    TNetBytes quoted = Reply(Message);
    // Reply() has turned the type into 0; an error quotes the request, so it goes back to 8.
    quoted[20] = 8;
    datagram.insert(datagram.end(), quoted.begin(), quoted.end());
    return datagram;
}

void BM_ComposeAndChecksum(benchmark::State& State)
{
    const TEchoRequest request = Request(static_cast<std::int32_t>(State.range(0)));
    TNetBytes buffer;
    for (auto _ : State) {
        ComposeEchoRequest(request, buffer);
        WriteChecksum(buffer, Net_IPv4);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_ComposeAndChecksum)->Arg(32)->Arg(1024);

void BM_Checksum(benchmark::State& State)
{
    const TNetBytes message(static_cast<std::size_t>(State.range(0)), 0xA5);
    for (auto _ : State) {
        benchmark::DoNotOptimize(CalcCheckSum(message));
    }
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * State.range(0));
}
// Each length is 12 above a packet size used for BM_ComposeAndChecksum: 32 + 12 and 1024 + 12.
BENCHMARK(BM_Checksum)->Arg(44)->Arg(1036);

template <TNetBytes (*Make)(const TNetBytes&)>
void BM_Classify(benchmark::State& State)
{
    TNetBytes message;
    ComposeEchoRequest(Request(32), message);
    TNetBytes datagram = Make(message);
    // Taken before the resize, after which size() covers the padding too. A 44-byte message gives
    // a 64-byte reply or a 92-byte error, either one in a buffer of 172.
    const std::size_t bytes = datagram.size();
    datagram.resize(message.size() + 128, 0);  // the client's receive buffer
    // Sent at 1000 and classified at 1023, a round trip of 23.
    const TEchoExchange exchange{Identifier, Sequence, 1000, 1023};
    TReplyStatus status;
    std::string data;
    for (auto _ : State) {
        benchmark::DoNotOptimize(ClassifyIPv4Datagram(datagram, bytes, exchange, status, data));
    }
}
BENCHMARK(BM_Classify<Reply>)->Name("BM_ClassifyEchoReply");
BENCHMARK(BM_Classify<Unreachable>)->Name("BM_ClassifyQuotedUnreachable");

// Everything one exchange does besides the socket calls.
void BM_WholeExchange(benchmark::State& State)
{
    TNetBytes request;
    TReplyStatus status;
    std::string data;
    const TEchoExchange exchange{Identifier, Sequence, 1000, 1023};
    for (auto _ : State) {
        ComposeEchoRequest(Request(32), request);
        // The checksum goes into a copy, and the reply is built from the request itself. Both
        // copies and the buffers made in each pass are part of the measured time.
        TNetBytes sent = request;
        WriteChecksum(sent, Net_IPv4);
        TNetBytes received = Reply(request);
        const std::size_t bytes = received.size();
        received.resize(request.size() + 128, 0);
        benchmark::DoNotOptimize(ClassifyIPv4Datagram(received, bytes, exchange, status, data));
    }
}
BENCHMARK(BM_WholeExchange);

}  // namespace
}  // namespace harrowmark::icmp
