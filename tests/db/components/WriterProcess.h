#pragma once
// A row-writer process started from a test: its standard input and output
// are pipes, its standard error is the test's. The destructor kills and
// reaps a process still running, so no test leaves one behind.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cairn::testing {

class TWriterProcess {
public:
    explicit TWriterProcess(const std::vector<std::string>& Arguments)
    {
        int Input[2];
        int Output[2];
        if (::pipe2(Input, O_CLOEXEC) != 0 || ::pipe2(Output, O_CLOEXEC) != 0)
            return;
        // Room for a quarter million reports: a writer never waits on a
        // test busy reading another's.
        ::fcntl(Output[0], F_SETPIPE_SZ, 1 << 20);
        FPid = ::fork();
        if (FPid == 0) {
            ::dup2(Input[0], STDIN_FILENO);
            ::dup2(Output[1], STDOUT_FILENO);
            std::vector<char*> Argv;
            for (const std::string& Argument : Arguments)
                Argv.push_back(const_cast<char*>(Argument.c_str()));
            Argv.push_back(nullptr);
            ::execv(Argv[0], Argv.data());
            ::_exit(127);
        }
        ::close(Input[0]);
        ::close(Output[1]);
        FInput = Input[1];
        FOutput = Output[0];
    }
    ~TWriterProcess()
    {
        if (FPid > 0 && FStatus < 0)
            ::kill(FPid, SIGKILL);
        Wait();
        CloseInput();
        if (FOutput >= 0)
            ::close(FOutput);
    }
    TWriterProcess(const TWriterProcess&) = delete;
    TWriterProcess& operator=(const TWriterProcess&) = delete;

    bool Started() const { return FPid > 0; }
    int Output() const { return FOutput; }

    // Reads what is there, waiting at most TimeoutMs for something; false at
    // the end of the output.
    bool ReadSome(std::string& Into, int TimeoutMs)
    {
        pollfd Ready{FOutput, POLLIN, 0};
        if (::poll(&Ready, 1, TimeoutMs) <= 0)
            return true;
        char Chunk[4096];
        const ssize_t Count = ::read(FOutput, Chunk, sizeof Chunk);
        if (Count <= 0)
            return false;
        Into.append(Chunk, static_cast<std::size_t>(Count));
        return true;
    }
    std::string ReadToEnd()
    {
        std::string Text;
        while (ReadSome(Text, -1)) {
        }
        return Text;
    }
    // The process sees its standard input hang up.
    void CloseInput()
    {
        if (FInput >= 0)
            ::close(FInput);
        FInput = -1;
    }
    void Kill() const { ::kill(FPid, SIGKILL); }
    // The wait status, once the process has ended.
    int Wait()
    {
        if (FPid > 0 && FStatus < 0)
            ::waitpid(FPid, &FStatus, 0);
        return FStatus;
    }

private:
    pid_t FPid = -1;
    int FInput = -1;
    int FOutput = -1;
    int FStatus = -1;
};

// The sequence numbers a writer reported, in the order it reported them.
inline std::vector<std::int32_t> ReportedSequences(const std::string& Output)
{
    std::vector<std::int32_t> Sequences(Output.size() / sizeof(std::int32_t));
    for (std::size_t I = 0; I < Sequences.size(); ++I)
        std::copy_n(Output.data() + I * sizeof(std::int32_t), sizeof(std::int32_t),
                    reinterpret_cast<char*>(&Sequences[I]));
    return Sequences;
}

}  // namespace cairn::testing
