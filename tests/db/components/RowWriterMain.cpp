// The process the kill and many-process tests start on a shared log table.
//
//   cairn_row_writer write FOLDER WRITER COUNT   appends COUNT rows (0: until
//       killed) as WRITER through the table component and writes each
//       sequence number whose Post returned to standard output (4 bytes).
//   cairn_row_writer persist FOLDER WRITER COUNT the same, but a Post refused
//       because the lock file is not sound (11025) is tried again until it
//       is taken; the refusals are counted on standard error at the end.
//   cairn_row_writer scan FOLDER WRITERS          scans the table over and over
//       until standard input hangs up, printing "scanning" once the first
//       scan is done and then "<scans> <most rows>"; the first unsound scan
//       is printed to standard error, exit status 1.
#include "WriterRows.h"

#include "db/engine/core/CairnEngineError.h"
#include "db/engine/core/ErrorCodes.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

using namespace cairn;
using namespace cairn::testing;

std::unique_ptr<TCairnTable> OpenLogTable(const std::string& Folder)
{
    auto Table = std::make_unique<TCairnTable>();
    Table->SetDatabaseName(Folder);
    Table->SetTableName("harrowmark");
    Table->Open();
    return Table;
}

int Write(const std::string& Folder, std::int32_t Writer, std::int32_t Count, bool Persist)
{
    long Refusals = 0;
    std::unique_ptr<TCairnTable> Table;
    while (!Table) {
        try {
            Table = OpenLogTable(Folder);
        } catch (const ECairnEngineError& Error) {
            if (!Persist || Error.ErrorCode() != CAIRN_OSENOTSAM)
                throw;
            ++Refusals;
            ::usleep(1000);
        }
    }
    for (std::int32_t Sequence = 0; Count == 0 || Sequence < Count; ++Sequence) {
        try {
            AppendWriterRow(*Table, {Writer, Sequence});
        } catch (const ECairnEngineError& Error) {
            if (!Persist || Error.ErrorCode() != CAIRN_OSENOTSAM)
                throw;
            Table->Cancel();
            ++Refusals;
            --Sequence;
            ::usleep(1000);
            continue;
        }
        if (::write(STDOUT_FILENO, &Sequence, sizeof Sequence) != sizeof Sequence)
            return 3;
    }
    if (Persist)
        std::fprintf(stderr, "writer %d: %ld posts refused\n", Writer, Refusals);
    return 0;
}

bool InputHungUp()
{
    pollfd Input{STDIN_FILENO, POLLIN, 0};
    return ::poll(&Input, 1, 0) > 0 && (Input.revents & (POLLHUP | POLLIN)) != 0;
}

int Scan(const std::string& Folder, std::int32_t Writers)
{
    auto Table = OpenLogTable(Folder);
    std::int64_t Scans = 0;
    std::int64_t Most = 0;
    // One more pass after the hang-up sees what every writer left.
    for (bool Last = false; !Last; ++Scans) {
        Last = InputHungUp();
        const TWriterScan Found = ScanWriterRows(*Table, Writers);
        if (!Found.Fault.empty()) {
            std::fprintf(stderr, "scan %lld: %s\n", static_cast<long long>(Scans), Found.Fault.c_str());
            return 1;
        }
        if (Found.Rows < Most) {
            std::fprintf(stderr, "scan %lld: %lld rows after %lld\n", static_cast<long long>(Scans),
                         static_cast<long long>(Found.Rows), static_cast<long long>(Most));
            return 1;
        }
        Most = Found.Rows;
        if (Scans == 0) {
            std::printf("scanning\n");
            std::fflush(stdout);
        }
    }
    std::printf("%lld %lld\n", static_cast<long long>(Scans), static_cast<long long>(Most));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const bool Persist = argc == 5 && std::strcmp(argv[1], "persist") == 0;
        if (argc == 5 && (Persist || std::strcmp(argv[1], "write") == 0))
            return Write(argv[2], std::stoi(argv[3]), std::stoi(argv[4]), Persist);
        if (argc == 4 && std::strcmp(argv[1], "scan") == 0)
            return Scan(argv[2], std::stoi(argv[3]));
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "%s\n", Error.what());
        return 2;
    }
    std::fprintf(stderr, "usage: %s write|persist FOLDER WRITER COUNT | scan FOLDER WRITERS\n", argv[0]);
    return 2;
}
