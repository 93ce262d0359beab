#pragma once
// Reverse names of hop addresses, looked up on a worker thread of its own so
// that a slow resolver never holds up a probe round. Request() queues an
// address and returns at once; Name() tells what is known so far. Safe to
// use from any thread. The destructor does not wait for a lookup under way:
// the worker finishes it on shared state and ends.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace harrowmark::icmp {

using TReverseLookup = std::function<std::string(const std::string& Address)>;

class TReverseNames {
public:
    // Lookup blocks as long as it likes; the default is the system resolver's.
    explicit TReverseNames(TReverseLookup Lookup = {});
    ~TReverseNames();
    TReverseNames(const TReverseNames&) = delete;
    TReverseNames& operator=(const TReverseNames&) = delete;

    // Queues Address unless it is known or queued already.
    void Request(const std::string& Address);
    // None while the lookup is pending or was never asked; empty when the
    // address has no name.
    std::optional<std::string> Name(const std::string& Address) const;

private:
    struct TShared;
    std::shared_ptr<TShared> FShared;
};

}  // namespace harrowmark::icmp
