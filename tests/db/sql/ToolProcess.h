#pragma once
// cairn-sql run as a user runs it: through a shell with its standard output
// and standard error apart, fed through a pipe line by line, or on a
// pseudo-terminal typed at. Every wait is for a condition, with a bound of
// seconds that only a hung process reaches.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <algorithm>
#include <unistd.h>
#include <vector>

namespace cairn::test {

inline constexpr auto ProcessPatience = std::chrono::seconds(60);

// How a shell command ended and what it wrote.
struct TShellRun {
    int Status = -1;  // the exit status as the shell reports it ($?)
    std::string Out;
    std::string Err;
};

// Reads Watch (inotify on a folder for IN_CREATE) until a file appears
// whose name does not start with Table and a '.' and is none of Others: the
// temporary table of Table's restructure.
inline void WaitForTemporaryTable(int Watch, const std::string& Table, const std::vector<std::string>& Others)
{
    for (bool temporary = false; !temporary;) {
        alignas(inotify_event) char events[4096];
        const ssize_t n = ::read(Watch, events, sizeof events);
        ASSERT_GT(n, 0);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            const std::string name = event->len > 0 ? event->name : "";
            temporary = temporary || (name.rfind(Table + ".", 0) != 0 && !name.empty() &&
                                      std::find(Others.begin(), Others.end(), name) == Others.end());
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// Runs Command with bash (PIPESTATUS and all), from a script file in
// Folder, its standard error apart in a file there.
inline TShellRun RunShell(const std::string& Command, const std::string& Folder)
{
    TShellRun run;
    std::ofstream(Folder + "command.sh") << Command << '\n';
    const std::string line = "bash '" + Folder + "command.sh' 2>'" + Folder + "stderr.txt'";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) return run;
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) run.Out.append(chunk, n);
    const int status = ::pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream err(Folder + "stderr.txt", std::ios::binary);
    std::stringstream text;
    text << err.rdbuf();
    run.Err = text.str();
    return run;
}

// A child process; Output is read from Fd, whatever it is (a pipe, a
// terminal's master side).
class TChild {
public:
    ~TChild()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        if (FFd >= 0) ::close(FFd);
        if (FInput >= 0) ::close(FInput);
    }

    void Send(const std::string& Text)
    {
        const int fd = FInput >= 0 ? FInput : FFd;
        ASSERT_EQ(::write(fd, Text.data(), Text.size()), static_cast<ssize_t>(Text.size()));
    }
    void CloseInput()
    {
        ::close(FInput);
        FInput = -1;
    }

    // Reads until Text appears in what was read after From; true when it did.
    bool WaitFor(const std::string& Text, std::size_t From = 0)
    {
        const auto end = std::chrono::steady_clock::now() + ProcessPatience;
        while (FOut.find(Text, From) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end || !ReadSome()) return FOut.find(Text, From) != std::string::npos;
        }
        return true;
    }

    // Reads to the end and waits for the exit; the status as a shell sees it.
    // A child that does not end within the patience is killed (status 137).
    int Wait()
    {
        const auto end = std::chrono::steady_clock::now() + ProcessPatience;
        while (ReadSome())
            if (std::chrono::steady_clock::now() > end) ::kill(FPid, SIGKILL);
        int status = 0;
        ::waitpid(FPid, &status, 0);
        FPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    const std::string& Output() const { return FOut; }

    // Arguments[0] is the program; Environment adds NAME=VALUE entries.
    static void Exec(const std::vector<std::string>& Arguments, const std::vector<std::string>& Environment)
    {
        for (const std::string& entry : Environment) ::putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> argv;
        for (const std::string& argument : Arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }

protected:
    // False at the end of the output.
    bool ReadSome()
    {
        pollfd poll{FFd, POLLIN, 0};
        if (::poll(&poll, 1, 1000) == 0) return true;
        char chunk[4096];
        const ssize_t n = ::read(FFd, chunk, sizeof chunk);
        if (n <= 0) return false;
        FOut.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    pid_t FPid = -1;
    int FFd = -1;     // output
    int FInput = -1;  // input, when apart from FFd
    std::string FOut;
};

// Standard input and output are pipes, standard error goes with the output.
class TPipedChild : public TChild {
public:
    TPipedChild(const std::vector<std::string>& Arguments)
    {
        int in[2];
        int out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        FPid = ::fork();
        if (FPid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            ::close(in[1]);
            ::close(out[0]);
            Exec(Arguments, {});
        }
        ::close(in[0]);
        ::close(out[1]);
        FInput = in[1];
        FFd = out[0];
    }
};

// Runs on a pseudo-terminal of 80 columns: standard input, output and error
// all are the terminal.
class TTerminalChild : public TChild {
public:
    TTerminalChild(const std::vector<std::string>& Arguments, const std::vector<std::string>& Environment)
    {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 80;
        FPid = ::forkpty(&FFd, nullptr, nullptr, &size);
        if (FPid == 0) Exec(Arguments, Environment);
    }

    // Ctrl+D once the line editor reads key by key: typed while the terminal
    // is still in line mode (the prompt can show before the editor switches
    // it), the kernel takes it as an end of input that the editor never sees.
    void SendCtrlD()
    {
        const auto end = std::chrono::steady_clock::now() + ProcessPatience;
        termios mode{};
        while (::tcgetattr(FFd, &mode) == 0 && (mode.c_lflag & ICANON) != 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Send("\x04");
    }
};

}  // namespace cairn::test
