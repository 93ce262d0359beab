#pragma once
// What every probe of a port shares (TCP connect, UDP, HTTP): the target read
// from the host text, the host looked up once per probe in the family asked
// for, the sequence, the wait in the window's slices, and the outcome record
// filled from the probe's result. A subclass makes the exchange itself. The
// host is the target text; a text that is no target of the subclass's kind
// fails each Ping with its EProbeTargetError. Not thread-safe.

#include "app/core/EchoClient.h"
#include "app/core/HostFamily.h"
#include "app/core/ProbeTarget.h"

#include <functional>

namespace harrowmark::app {

// What an exchange came to, in the record's terms.
struct TProbeResult {
    std::string Word;  // the status word, naming the kind ("UdpReply", ...)
    icmp::TReplyStatusTypes Type = icmp::TReplyStatusTypes::rsTimeOut;
    bool Answered = false;  // the peer answered: its address is the sender's
    bool Refused = false;
    std::int64_t ElapsedNs = 0;
    std::int32_t Bytes = 0;
    // What went wrong, where the word does not say it all; raised through
    // OnStatus as "TARGET: MESSAGE" ahead of the outcome.
    std::string Message;
};

// An outcome class of a probe kind, as a table of the kind lists it.
struct TProbeOutcomeClass {
    const char* Word;
    icmp::TReplyStatusTypes Type;
    bool Answered;
    bool Refused;
};

// The result of that class after ElapsedNs.
TProbeResult ProbeResultOf(const TProbeOutcomeClass& Class, std::int64_t ElapsedNs);

// The wait of an exchange: AfterSlice (none outside a window) after each idle
// slice of SliceMs.
struct TSliceWait {
    std::function<void()> AfterSlice;
    std::int32_t SliceMs = 250;
};

class TPortProbeClient : public TEchoClient {
public:
    void SetHost(const std::string& Host) override { FHost = Host; }
    std::string Host() const override { return FHost; }
    void SetReceiveTimeout(std::int32_t Milliseconds) override { FTimeout = Milliseconds; }
    void SetPacketSize(std::int32_t) override {}
    void Ping(const std::string& ABuffer, std::uint16_t SequenceID) override;
    void SetAddressFamily(TAddressFamily Family) { FFamily = Family; }

protected:
    std::int32_t Timeout() const { return FTimeout; }

private:
    virtual TProbeResult Exchange(const TProbeTarget& Target, const TPingTarget& Peer, std::uint16_t Sequence,
                                  const TSliceWait& Wait) = 0;

    std::string FHost;
    std::int32_t FTimeout = 4000;
    TAddressFamily FFamily = TAddressFamily::Any;
    std::uint16_t FSequence = 0;
    icmp::TReplyStatus FStatus;
};

}  // namespace harrowmark::app
