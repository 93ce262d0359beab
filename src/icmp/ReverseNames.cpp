#include "icmp/ReverseNames.h"

#include "platform/net/Net.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace harrowmark::icmp {

struct TReverseNames::TShared {
    TReverseLookup Lookup;
    mutable std::mutex Guard;
    std::condition_variable Wake;
    std::deque<std::string> Queue;
    std::map<std::string, std::optional<std::string>> Names;  // none: queued
    bool Stop = false;
};


TReverseNames::TReverseNames(TReverseLookup Lookup) : FShared(std::make_shared<TShared>())
{
    FShared->Lookup = Lookup ? std::move(Lookup) : TReverseLookup(platform::ReverseLookup);
    std::thread([shared = FShared] {
        std::unique_lock lock(shared->Guard);
        while (true) {
            shared->Wake.wait(lock, [&] { return shared->Stop || !shared->Queue.empty(); });
            if (shared->Stop) return;
            const std::string address = shared->Queue.front();
            shared->Queue.pop_front();
            lock.unlock();
            std::string name = shared->Lookup(address);
            lock.lock();
            shared->Names[address] = std::move(name);
        }
    }).detach();
}

TReverseNames::~TReverseNames()
{
    {
        const std::lock_guard lock(FShared->Guard);
        FShared->Stop = true;
    }
    FShared->Wake.notify_all();
}

void TReverseNames::Request(const std::string& Address)
{
    {
        const std::lock_guard lock(FShared->Guard);
        if (FShared->Names.contains(Address)) return;
        FShared->Names.emplace(Address, std::nullopt);
        FShared->Queue.push_back(Address);
    }
    FShared->Wake.notify_one();
}

std::optional<std::string> TReverseNames::Name(const std::string& Address) const
{
    const std::lock_guard lock(FShared->Guard);
    const auto found = FShared->Names.find(Address);
    return found == FShared->Names.end() ? std::nullopt : found->second;
}

}  // namespace harrowmark::icmp
