/*
 * Builds test networks by running the ip tool through the shell, and moves single threads into
 * them with setns. Creating, configuring and linking go through one helper that turns a non-zero
 * exit into an exception, while the destructors ignore failures. A namespace must exist before a
 * thread can enter it, since entering opens its file under /run/netns.
 */
#include "NetNamespace.h"

#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <stdexcept>
#include <unistd.h>

namespace harrowmark::icmp::testing {
namespace {

void Run(const std::string& Command)
{
    if (std::system(Command.c_str()) != 0) {
        throw std::runtime_error("command failed: " + Command);
    }
}

void EnterNamespace(int Descriptor, const std::string& What)
{
    if (setns(Descriptor, CLONE_NEWNET) != 0) {
        throw std::runtime_error("cannot enter the network namespace " + What);
    }
}

}  // namespace

std::string NamespacesUnavailable()
{
    if (geteuid() != 0) {
        return "needs root for raw sockets and network namespaces (CI runs the tests as root)";
    }
    if (std::system("ip netns list >/dev/null 2>&1") != 0) {
        return "the ip tool cannot manage network namespaces here";
    }
    return {};
}

TNetNamespace::TNetNamespace(const std::string& Tag)
    : FName("hm-icmp-" + std::to_string(getpid()) + "-" + Tag)
{
    Run("ip netns add " + FName);
    // A constructor that throws gets no destructor call, so the namespace just added is deleted
    // here before the error goes on.
    try {
        Ip("link set lo up");
    } catch (...) {
        (void)!std::system(("ip netns del " + FName).c_str());
        throw;
    }
}

TNetNamespace::~TNetNamespace()
{
    (void)!std::system(("ip netns del " + FName + " 2>/dev/null").c_str());
}

void LinkNamespaces(const TNetNamespace& A, const std::string& AddressA, const TNetNamespace& B,
                    const std::string& AddressB)
{
    // Creates v1 directly inside B, so this step has to come before B configures its end.
    A.Ip("link add v0 type veth peer name v1 netns " + B.Name());
    A.Ip("addr add " + AddressA + " dev v0");
    A.Ip("link set v0 up");
    B.Ip("addr add " + AddressB + " dev v1");
    B.Ip("link set v1 up");
}

void TNetNamespace::Ip(const std::string& Args) const
{
    Run("ip -n " + FName + " " + Args);
}

void TNetNamespace::Exec(const std::string& Command) const
{
    Run("ip netns exec " + FName + " " + Command);
}

// Opens the thread's own entry, not the process's, because setns moves only the calling thread.
TInsideNamespace::TInsideNamespace(const TNetNamespace& Namespace)
    : FOriginal(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC))
{
    const std::string path = "/run/netns/" + Namespace.Name();
    const int target = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (FOriginal < 0 || target < 0) {
        if (FOriginal >= 0) {
            close(FOriginal);
        }
        if (target >= 0) {
            close(target);
        }
        throw std::runtime_error("cannot open the network namespace " + path);
    }
    try {
        EnterNamespace(target, path);
    } catch (...) {
        close(target);
        close(FOriginal);
        throw;
    }
    close(target);
}

TInsideNamespace::~TInsideNamespace()
{
    // Has to run on the thread that was moved, since setns acts on its caller.
    setns(FOriginal, CLONE_NEWNET);
    close(FOriginal);
}

}  // namespace harrowmark::icmp::testing
