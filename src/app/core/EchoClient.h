#pragma once
// What the monitoring controller needs of an echo client: the three settings
// it writes at Start, one exchange per Ping, and the two events raised
// synchronously from inside Ping. TNetIcmpEchoClient adapts the real client;
// tests use a scripted fake.
//
// Not thread-safe; one exchange at a time (see TNetIcmpClient).

#include "icmp/Icmp.h"

#include <cstdint>
#include <functional>
#include <string>

namespace harrowmark::app {

class TEchoClient {
public:
    virtual ~TEchoClient() = default;

    virtual void SetHost(const std::string& Host) = 0;
    virtual std::string Host() const = 0;
    virtual void SetReceiveTimeout(std::int32_t Milliseconds) = 0;
    virtual void SetPacketSize(std::int32_t Bytes) = 0;

    // One complete exchange. Raises OnReply once when it completes, and any
    // error of the exchange or of the OnReply handler as an exception.
    // SequenceID 0 means the client's own counter.
    virtual void Ping(const std::string& ABuffer, std::uint16_t SequenceID) = 0;

    // The record is valid only during the call.
    std::function<void(TEchoClient& ASender, const icmp::TReplyStatus& AReplyStatus)> OnReply;
    std::function<void(TEchoClient& ASender, int AStatus, const std::string& AStatusText)> OnStatus;
};

}  // namespace harrowmark::app
