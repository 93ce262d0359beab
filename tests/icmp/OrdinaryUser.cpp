/*
 * Runs work in a forked child that has given up root, and carries its text back through a pipe.
 * Setup failures and exceptions derived from std::exception return as text beginning "failed:",
 * and variables the work changes stay changed in the child only.
 */
#include "OrdinaryUser.h"

#include <exception>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harrowmark::icmp::testing {
namespace {

std::string RunChild(const TNetNamespace& Namespace, const std::function<std::string()>& Work)
{
    try {
        TInsideNamespace inside(Namespace);
        // The user id goes last: without root the groups could no longer be changed.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
            return "failed: cannot leave root";
        }
        return Work();
    } catch (const std::exception& Error) {
        return std::string("failed: ") + Error.what();
    }
}

}  // namespace

void AllowDatagramPings(const TNetNamespace& Namespace, bool Allowed)
{
    Namespace.Exec(std::string("sh -c 'echo ") + (Allowed ? "0 2147483647" : "1 0") + " > /proc/sys/net/ipv4/ping_group_range'");
}

std::string AsOrdinaryUser(const TNetNamespace& Namespace, const std::function<std::string()>& Work)
{
    int channel[2];
    if (pipe(channel) != 0) {
        return "failed: no pipe";
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const std::string result = RunChild(Namespace, Work);
        const bool written = write(channel[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
        // Leaves without running the exit handlers inherited from the test process.
        _exit(written ? 0 : 1);
    }
    // While the parent held this end open, the read loop would never see the end of the data.
    close(channel[1]);
    std::string result;
    char chunk[4096];
    // Reading comes before waitpid, because a child blocked on a full pipe would never exit.
    for (ssize_t got = 0; (got = read(channel[0], chunk, sizeof chunk)) > 0;) {
        result.append(chunk, static_cast<std::size_t>(got));
    }
    close(channel[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "failed: the child did not finish (" + result + ")";
    }
    return result;
}

}  // namespace harrowmark::icmp::testing
