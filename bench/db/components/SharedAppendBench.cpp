// Rows per second appended to one shared log table through the table
// component, by one process alone and by several at once, each posting its
// rows one by one as the monitor does.
//
//   cairn_shared_append_bench [ROWS_PER_PROCESS [PROCESSES...]]   (25000; 1 4)
//
// Each writer is this program started afresh ("write FOLDER WRITER ROWS"):
// a child that merely forked would share this process's open lock file, and
// locks on one open file exclude nothing between its holders.

#include "BenchLogTable.h"
#include "db/components/WriterRows.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

using namespace cairn;

int AppendRows(const std::string& Folder, std::int32_t Writer, std::int32_t Rows)
{
    try {
        TCairnTable Table;
        Table.SetDatabaseName(Folder);
        Table.SetTableName("harrowmark");
        Table.Open();
        for (std::int32_t Sequence = 0; Sequence < Rows; ++Sequence)
            testing::AppendWriterRow(Table, {Writer, Sequence});
        return 0;
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "writer %d: %s\n", Writer, Error.what());
        return 1;
    }
}

// Seconds from starting Processes writers on a fresh table to the last one's end.
double TimeWriters(std::int32_t Processes, std::int32_t Rows)
{
    TBenchFolder Folder;
    CreateLogTable(Folder.Path);
    std::fflush(stdout);
    const auto Start = std::chrono::steady_clock::now();
    std::vector<pid_t> Children;
    for (std::int32_t Writer = 0; Writer < Processes; ++Writer) {
        const pid_t Child = ::fork();
        if (Child == 0) {
            const std::string WriterText = std::to_string(Writer);
            const std::string RowsText = std::to_string(Rows);
            ::execl("/proc/self/exe", "cairn_shared_append_bench", "write", Folder.Path.c_str(), WriterText.c_str(),
                    RowsText.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        Children.push_back(Child);
    }
    bool Failed = false;
    for (const pid_t Child : Children) {
        int Status = 0;
        ::waitpid(Child, &Status, 0);
        Failed = Failed || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0;
    }
    const std::chrono::duration<double> Took = std::chrono::steady_clock::now() - Start;
    return Failed ? -1 : Took.count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "write")
        return AppendRows(argv[2], std::stoi(argv[3]), std::stoi(argv[4]));
    const std::int32_t Rows = argc > 1 ? std::stoi(argv[1]) : 25000;
    std::vector<std::int32_t> Counts;
    for (int I = 2; I < argc; ++I)
        Counts.push_back(std::stoi(argv[I]));
    if (Counts.empty())
        Counts = {1, 4};
    for (const std::int32_t Processes : Counts) {
        const double Seconds = TimeWriters(Processes, Rows);
        if (Seconds < 0)
            return 1;
        const double Total = double(Processes) * Rows;
        std::printf("%d process(es) x %d rows: %.0f rows in %.2f s, %.0f rows/s\n", Processes, Rows, Total,
                    Seconds, Total / Seconds);
    }
    return 0;
}
