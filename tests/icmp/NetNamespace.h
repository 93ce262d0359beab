#pragma once
// Network namespaces for tests that need real peers: each test builds its own
// small network, isolated from the host and from tests running beside it.
// Needs root (or CAP_SYS_ADMIN and CAP_NET_ADMIN) and the ip tool.

#include <string>

namespace harrowmark::icmp::testing {

// Why namespaces cannot be used here, or empty when they can.
std::string NamespacesUnavailable();

// A namespace named "hm-icmp-<pid>-<tag>" with its loopback up; deleted with
// the object. Raises std::runtime_error when it cannot be created.
class TNetNamespace {
public:
    explicit TNetNamespace(const std::string& Tag);
    ~TNetNamespace();
    TNetNamespace(const TNetNamespace&) = delete;
    TNetNamespace& operator=(const TNetNamespace&) = delete;

    const std::string& Name() const noexcept { return FName; }

    // Runs "ip -n <name> <Args>"; raises std::runtime_error when it fails.
    void Ip(const std::string& Args) const;
    // Runs a shell command inside the namespace; raises when it fails.
    void Exec(const std::string& Command) const;

private:
    std::string FName;
};

// A veth pair from A (device v0, AddressA) to B (device v1, AddressB), both
// ends up; raises std::runtime_error when a step fails.
void LinkNamespaces(const TNetNamespace& A, const std::string& AddressA, const TNetNamespace& B,
                    const std::string& AddressB);

// Moves the calling thread into a namespace for the object's lifetime, so
// sockets opened meanwhile belong to it.
class TInsideNamespace {
public:
    explicit TInsideNamespace(const TNetNamespace& Namespace);
    ~TInsideNamespace();
    TInsideNamespace(const TInsideNamespace&) = delete;
    TInsideNamespace& operator=(const TInsideNamespace&) = delete;

private:
    int FOriginal;
};

}  // namespace harrowmark::icmp::testing
