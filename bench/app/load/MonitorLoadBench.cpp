// The monitors' processor time and wake-ups beside the system's ping, in one
// run: ping -i 1, harrowmark-term -i 1, the window pinging once a second and
// a stopped window start together, each pinned to a processor of its own,
// against HARROWMARK_LOAD_HOST (default 127.0.0.1). After a warm-up of
// 3.5 s, 30 s (30 pings) are measured from /proc: the time on a processor of
// all of each process's threads, and their context switches.
//
// Prints per repetition and as min/median/max: term_ratio and window_ratio
// (processor time per ping against ping's), ping_us/term_us/window_us per
// ping, the stopped window's wakeups_per_s and its processor us_per_s, and
// the voluntary context switches per ping. Needs root (or CAP_NET_RAW) and
// the system's ping. HARROWMARK_TERM and HARROWMARK_WINDOW_RUN choose other
// builds of the two monitors (to compare with an earlier one).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TUsage {
    double CpuNs = 0;
    double Voluntary = 0;
    double Involuntary = 0;
};

// Summed over the process's threads.
TUsage Usage(pid_t Pid)
{
    TUsage U;
    const std::filesystem::path Tasks = "/proc/" + std::to_string(Pid) + "/task";
    for (const auto& Task : std::filesystem::directory_iterator(Tasks)) {
        std::ifstream Sched(Task.path() / "schedstat");
        double Ns = 0;
        if (Sched >> Ns) U.CpuNs += Ns;
        std::ifstream Status(Task.path() / "status");
        std::string Line;
        while (std::getline(Status, Line)) {
            std::istringstream Fields(Line);
            std::string Key;
            double Value = 0;
            Fields >> Key >> Value;
            if (Key == "voluntary_ctxt_switches:") U.Voluntary += Value;
            if (Key == "nonvoluntary_ctxt_switches:") U.Involuntary += Value;
        }
    }
    return U;
}

pid_t Start(const std::vector<std::string>& Args, int Cpu)
{
    const pid_t Pid = ::fork();
    if (Pid != 0) return Pid;
    cpu_set_t Set;
    CPU_ZERO(&Set);
    CPU_SET(Cpu, &Set);
    ::sched_setaffinity(0, sizeof Set, &Set);
    std::freopen("/dev/null", "w", stdout);
    std::vector<char*> Argv;
    for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    ::execvp(Argv[0], Argv.data());
    std::_Exit(127);
}

std::string Setting(const char* Name, const char* Default)
{
    const char* Value = std::getenv(Name);
    return Value ? Value : Default;
}

double Min(const std::vector<double>& V) { return *std::min_element(V.begin(), V.end()); }
double Max(const std::vector<double>& V) { return *std::max_element(V.begin(), V.end()); }

void MonitorLoad(benchmark::State& State)
{
    const std::string Host = Setting("HARROWMARK_LOAD_HOST", "127.0.0.1");
    const std::string Folder = std::filesystem::temp_directory_path() / ("harrowmark-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    const std::string Term = Setting("HARROWMARK_TERM", HARROWMARK_TERM_PROGRAM);
    const std::string WindowRun = Setting("HARROWMARK_WINDOW_RUN", HARROWMARK_WINDOW_RUN_PROGRAM);
    // The log table made beforehand, so the window opens it without asking.
    ::waitpid(Start({Term, "-c", "1", "-W", "1", "--dir", Folder, Host}, 0), nullptr, 0);
    const int Last = static_cast<int>(std::thread::hardware_concurrency()) - 1;
    constexpr double Seconds = 30;
    for (auto _ : State) {
        const std::vector<pid_t> Pids = {
            Start({"ping", "-i", "1", "-q", Host}, Last),
            Start({Term, "-i", "1", "--dir", Folder, Host}, Last - 1),
            Start({WindowRun, Folder, Host, "running"}, Last - 2),
            Start({WindowRun, Folder + "-stopped", Host, "stopped"}, Last - 3),
        };
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
        std::vector<TUsage> Before;
        for (const pid_t Pid : Pids) Before.push_back(Usage(Pid));
        std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
        std::vector<TUsage> Delta;
        for (std::size_t I = 0; I < Pids.size(); ++I) {
            const TUsage After = Usage(Pids[I]);
            Delta.push_back({After.CpuNs - Before[I].CpuNs, After.Voluntary - Before[I].Voluntary,
                             After.Involuntary - Before[I].Involuntary});
        }
        for (const pid_t Pid : Pids) ::kill(Pid, SIGKILL);
        for (const pid_t Pid : Pids) ::waitpid(Pid, nullptr, 0);
        const double PingUs = Delta[0].CpuNs / 1000 / Seconds;
        State.counters["ping_us"] = PingUs;
        State.counters["term_us"] = Delta[1].CpuNs / 1000 / Seconds;
        State.counters["window_us"] = Delta[2].CpuNs / 1000 / Seconds;
        State.counters["term_ratio"] = Delta[1].CpuNs / Delta[0].CpuNs;
        State.counters["window_ratio"] = Delta[2].CpuNs / Delta[0].CpuNs;
        State.counters["ping_vcsw"] = Delta[0].Voluntary / Seconds;
        State.counters["term_vcsw"] = Delta[1].Voluntary / Seconds;
        State.counters["window_vcsw"] = Delta[2].Voluntary / Seconds;
        State.counters["stopped_wakeups_per_s"] = (Delta[3].Voluntary + Delta[3].Involuntary) / Seconds;
        State.counters["stopped_us_per_s"] = Delta[3].CpuNs / 1000 / Seconds;
    }
    std::filesystem::remove_all(Folder);
    std::filesystem::remove_all(Folder + "-stopped");
}
BENCHMARK(MonitorLoad)->Iterations(1)->Repetitions(3)->ComputeStatistics("min", Min)->ComputeStatistics("max", Max)
    ->Unit(benchmark::kSecond);

}  // namespace
