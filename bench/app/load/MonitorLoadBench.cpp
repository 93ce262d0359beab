// The monitors' processor time and wake-ups beside the system's ping, in one
// run: ping -i 1, harrowmark-term -i 1, the window pinging once a second and
// a stopped window start together, each pinned to a processor of its own,
// against HARROWMARK_LOAD_HOST (default 127.0.0.1). After a warm-up of
// 3.5 s, 30 s (30 pings) are counted with perf stat: the processor time of
// each process's threads (task-clock) and their context switches (wake-ups).
//
// Prints per repetition and as min/median/max: term_ratio and window_ratio
// (processor time per ping against ping's), ping_us/term_us/window_us per
// ping, the stopped window's wakeups_per_s and its processor us_per_s, and
// the context switches per ping. Needs root (or CAP_NET_RAW) and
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
    double CpuMs = 0;
    double Switches = 0;
};

// perf stat on a running process counts every thread it has or starts, and
// keeps the counts of threads that end (summing /proc's per-thread figures
// would lose them).
std::string CountCommand(pid_t Pid, const std::string& Out, double Seconds)
{
    return "perf stat -x, -o " + Out + " -e task-clock,context-switches -p " + std::to_string(Pid) + " -- sleep " +
           std::to_string(Seconds);
}

TUsage ReadCounts(const std::string& File)
{
    TUsage U;
    std::ifstream In(File);
    std::string Line;
    while (std::getline(In, Line)) {
        std::istringstream Fields(Line);
        std::string Value, Unit, Event;
        std::getline(Fields, Value, ',');
        std::getline(Fields, Unit, ',');
        std::getline(Fields, Event, ',');
        if (Event.rfind("task-clock", 0) == 0) U.CpuMs = std::atof(Value.c_str());
        if (Event.rfind("context-switches", 0) == 0) U.Switches = std::atof(Value.c_str());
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
        std::vector<pid_t> Counters;
        for (std::size_t I = 0; I < Pids.size(); ++I) {
            const std::string Out = Folder + "-counts-" + std::to_string(I);
            Counters.push_back(Start({"sh", "-c", CountCommand(Pids[I], Out, Seconds)}, 0));
        }
        for (const pid_t Pid : Counters) ::waitpid(Pid, nullptr, 0);
        for (const pid_t Pid : Pids) ::kill(Pid, SIGKILL);
        for (const pid_t Pid : Pids) ::waitpid(Pid, nullptr, 0);
        std::vector<TUsage> Delta;
        for (std::size_t I = 0; I < Pids.size(); ++I) Delta.push_back(ReadCounts(Folder + "-counts-" + std::to_string(I)));
        State.counters["ping_us"] = Delta[0].CpuMs * 1000 / Seconds;
        State.counters["term_us"] = Delta[1].CpuMs * 1000 / Seconds;
        State.counters["window_us"] = Delta[2].CpuMs * 1000 / Seconds;
        State.counters["term_ratio"] = Delta[1].CpuMs / Delta[0].CpuMs;
        State.counters["window_ratio"] = Delta[2].CpuMs / Delta[0].CpuMs;
        State.counters["ping_cs"] = Delta[0].Switches / Seconds;
        State.counters["term_cs"] = Delta[1].Switches / Seconds;
        State.counters["window_cs"] = Delta[2].Switches / Seconds;
        State.counters["stopped_wakeups_per_s"] = Delta[3].Switches / Seconds;
        State.counters["stopped_us_per_s"] = Delta[3].CpuMs * 1000 / Seconds;
    }
    std::filesystem::remove_all(Folder);
    std::filesystem::remove_all(Folder + "-stopped");
    for (int I = 0; I < 4; ++I) std::filesystem::remove(Folder + "-counts-" + std::to_string(I));
}
BENCHMARK(MonitorLoad)->Iterations(1)->Repetitions(3)->ComputeStatistics("min", Min)->ComputeStatistics("max", Max)->Unit(benchmark::kSecond);

}  // namespace
