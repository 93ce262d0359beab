#pragma once
// An echo client that passes everything to another one and remembers whether
// its latest exchange failed because the host has no address. The terminal
// front-end ends at once on a first exchange that failed so, as the system's
// ping does for a mistyped host, instead of retrying it every interval.
//
// The inner client must outlive the watch; not thread-safe.

#include "app/core/EchoClient.h"
#include "platform/net/Net.h"

namespace harrowmark::app {

class THostNotFoundWatch final : public TEchoClient {
public:
    explicit THostNotFoundWatch(TEchoClient& Inner) : FInner(Inner)
    {
        FInner.OnReply = [this](TEchoClient&, const icmp::TReplyStatus& Status) {
            if (OnReply) OnReply(*this, Status);
        };
        FInner.OnStatus = [this](TEchoClient&, int Status, const std::string& Text) {
            if (OnStatus) OnStatus(*this, Status, Text);
        };
    }
    ~THostNotFoundWatch() override
    {
        FInner.OnReply = nullptr;
        FInner.OnStatus = nullptr;
    }
    THostNotFoundWatch(const THostNotFoundWatch&) = delete;
    THostNotFoundWatch& operator=(const THostNotFoundWatch&) = delete;

    void SetHost(const std::string& Host) override { FInner.SetHost(Host); }
    std::string Host() const override { return FInner.Host(); }
    void SetReceiveTimeout(std::int32_t Milliseconds) override { FInner.SetReceiveTimeout(Milliseconds); }
    void SetPacketSize(std::int32_t Bytes) override { FInner.SetPacketSize(Bytes); }
    void Ping(const std::string& ABuffer, std::uint16_t SequenceID) override
    {
        FHostNotFound = false;
        try {
            FInner.Ping(ABuffer, SequenceID);
        } catch (const platform::ENetSocketError& Error) {
            FHostNotFound = Error.LastError() == platform::NetErrorHostNotFound;
            throw;
        }
    }

    // Whether the latest exchange failed for want of an address.
    bool HostNotFound() const { return FHostNotFound; }

private:
    TEchoClient& FInner;
    bool FHostNotFound = false;
};

}  // namespace harrowmark::app
