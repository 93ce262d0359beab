#pragma once
// The echo client: one ICMP echo exchange per Ping. It composes a request
// carrying its identifier (low 16 bits of the process id), a sequence number
// and a send-time stamp, sends it over a raw socket, waits up to
// ReceiveTimeout for the reply or an ICMP error about the request, classifies
// it, fills ReplyStatus and raises OnReply before Ping returns.
//
// Both round-trip times run from a wall-clock reading just before the
// request leaves to the kernel's receive stamp of the answer, in
// microseconds and in whole milliseconds, so a process held up before it
// reads the answer still measures when the answer arrived; an answer
// stamped later than the timeout after sending is a timeout, and its time
// waited runs from the request's own stamp to the reading. The wall clock
// can be stepped while a request is out, so a figure below zero or beyond
// the monotonic time of the whole wait is not believed; then, and wherever
// the socket gives no stamp, the times run to the reading of the answer
// (the tick counter from the request's own stamp, and the monotonic clock).
//
// The socket is opened by the first exchange and kept for the next ones (a
// socket opened right before the send would speed the request through the
// kernel and measure less than other programs do); a datagram the kernel
// stamped before a request left queued between two exchanges and is passed
// over unclassified, so nothing that came before a request is taken for its
// answer or fails its exchange.
//
// Synchronous, on the caller's thread, one exchange at a time: while it waits,
// TNetAntiFreeze may run window handlers, which must not start another
// exchange on the same client. Every Ping spends one sequence number once
// its request is composed, whether or not the exchange completes. A datagram
// too long for the receive buffer fails the exchange (socket error 10040) only
// when its first bytes show it is the answer; others are strays. Errors leave
// Ping as exceptions (ENetException and its kinds, ENetIcmpException, the
// record errors of NetStruct.h). The socket layer and clock must outlive the
// client.

#include "icmp/NetIcmpException.h"
#include "icmp/NetRawBase.h"
#include "icmp/ReplyStatus.h"
#include "platform/Platform.h"

#include <cstdint>
#include <functional>
#include <string>

namespace harrowmark::icmp {

class TNetCustomIcmpClient;

using TOnReplyEvent =
    std::function<void(TNetCustomIcmpClient& ASender, const TReplyStatus& AReplyStatus)>;
using TOnStatusEvent =
    std::function<void(TNetCustomIcmpClient& ASender, int AStatus, const std::string& AStatusText)>;

class TNetCustomIcmpClient : public TNetRawClient {
public:
    explicit TNetCustomIcmpClient(platform::TSocketLayer& Sockets = platform::SystemSocketLayer(),
                                  platform::TClock& Clock = platform::SystemClock());

    std::int32_t PacketSize() const noexcept { return FPacketSize; }
    void SetPacketSize(std::int32_t Value) noexcept { FPacketSize = Value; }

    const TReplyStatus& ReplyStatus() const noexcept { return FReplyStatus; }
    // Data part of the last echo reply seen (starts with the 4 stamp bytes), UTF-8.
    const std::string& ReplyData() const noexcept { return FReplyData; }
    // The sequence number the next exchange uses (3489 for a new client).
    std::uint16_t SequenceNumber() const noexcept { return wSeqNo; }
    std::uint16_t Identifier() const noexcept { return FIdentifier; }

    // Raised once per completed exchange, from inside Ping.
    TOnReplyEvent OnReply;
    // Status notifications; this client raises none.
    TOnStatusEvent OnStatus;

    // Waits up to ATimeOut ms for the datagram that answers the last request.
    const TReplyStatus& Receive(std::int32_t ATimeOut);

    using TNetRawClient::Send;
    // Send a copy of the buffer with its checksum written at offset 2.
    void Send(const TNetBytes& ABuffer) override;
    void Send(const std::string& AHost, std::uint16_t APort, const TNetBytes& ABuffer) override;

protected:
    // One exchange; SequenceID 0 keeps the counter. Address: Host already
    // resolved for IPVersion, so the exchange looks nothing up; empty: Host
    // is resolved first.
    void InternalPing(const std::string& ABuffer, std::uint16_t SequenceID, const std::string& Address = {});

private:
    platform::TClock& FClock;
    std::uint16_t FIdentifier;
    std::uint16_t wSeqNo = 3489;
    std::int32_t FPacketSize = 1024;
    std::uint32_t FStartTime = 0;
    std::int32_t FTimeOut = 0;  // of the wait under way
    std::uint32_t FSendStamp = 0;
    std::int64_t FSendMonotonicNs = 0;
    std::int64_t FSendRealTimeNs = 0;
    TNetBytes FBufIcmp;
    TNetBytes FBufReceive;
    TReplyStatus FReplyStatus;
    std::string FReplyData;

    void ComposeRequest(const std::string& APayload);
    bool ReceiveAndClassify(std::int32_t Wait);
    bool TruncatedDatagramAnswers(std::size_t Filled) const;
    bool ClassifyDatagram(std::size_t BytesRead);
    void PrepareTimeout(std::uint32_t Elapsed);
    // The microseconds of the exchange, and whether the kernel's stamps gave them.
    struct TFinerTime {
        std::int64_t Us = 0;
        bool FromStamps = false;
    };
    TFinerTime FinerRoundTrip(bool WithReceiveStamp);
};

class TNetIcmpClient : public TNetCustomIcmpClient {
public:
    using TNetCustomIcmpClient::TNetCustomIcmpClient;

    // One echo exchange with Host. ABuffer is the payload text (UTF-8, sent
    // as ISO-8859-1); SequenceID 0 means the client's own counter.
    void Ping(const std::string& ABuffer = {}, std::uint16_t SequenceID = 0)
    {
        InternalPing(ABuffer, SequenceID);
    }
    // The same exchange with Host at Address, which a caller has resolved
    // for IPVersion (an address text, looked up no more).
    void PingAddress(const std::string& Address, const std::string& ABuffer = {}, std::uint16_t SequenceID = 0)
    {
        InternalPing(ABuffer, SequenceID, Address);
    }
};

}  // namespace harrowmark::icmp
