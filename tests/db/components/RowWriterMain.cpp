// The process the kill and many-process tests start on a shared log table.
//
//   cairn_row_writer write FOLDER WRITER COUNT   appends COUNT rows (0: until
//       killed) as WRITER through the table component and writes each
//       sequence number whose Post returned to standard output (4 bytes).
//   cairn_row_writer persist FOLDER WRITER COUNT the same, but a Post refused
//       because the lock file is not sound (11025) is tried again until it
//       is taken; the refusals are counted on standard error at the end.
//   cairn_row_writer change FOLDER WRITER SEED NEXT COUNT KILLAT
//       makes COUNT changes (0: until killed) as WRITER (ChangeRows.h),
//       appending from sequence number NEXT; with KILLAT above 0 it dies
//       just before its KILLAT-th write to any file.
//   cairn_row_writer sql FOLDER KILLAT STATEMENT  runs one SQL statement on
//       the folder, dying before its KILLAT-th write as above.
//   cairn_row_writer scan FOLDER WRITERS          scans the table over and over
//       until standard input hangs up, printing "scanning" once the first
//       scan is done and then "<scans> <most rows>"; the first unsound scan
//       is printed to standard error, exit status 1.
#include "ChangeRows.h"
#include "KillingFileSystem.h"
#include "WriterRows.h"

#include "db/components/CairnEngine.h"
#include "db/components/CairnQuery.h"
#include "db/engine/core/CairnEngineError.h"
#include "db/engine/core/ErrorCodes.h"
#include "db/engine/file/FileRegistry.h"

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

bool Report(const TChangeReport& Change)
{
    const std::int32_t Fields[4] = {Change.Done, static_cast<std::int32_t>(Change.Kind), Change.Sequence, Change.Value};
    return ::write(STDOUT_FILENO, Fields, sizeof Fields) == static_cast<ssize_t>(sizeof Fields);
}

// From now on the process dies just before its KillAt-th write (0: never).
std::unique_ptr<TKillingFileSystem> DieAtWrite(std::int64_t KillAt)
{
    if (KillAt <= 0)
        return nullptr;
    auto Killer = std::make_unique<TKillingFileSystem>(harrowmark::platform::SystemFileSystem(), KillAt);
    CairnEngine().DataEngine().Service<TFileRegistry>().SetFileSystem(*Killer);
    return Killer;
}

int RunStatement(const std::string& Folder, std::int64_t KillAt, const std::string& Statement)
{
    const auto Killer = DieAtWrite(KillAt);
    TCairnQuery Query;
    Query.SetDatabaseName(Folder);
    Query.SetSQL({Statement});
    Query.ExecSQL();
    return 0;
}

int Change(const std::string& Folder, std::int32_t Writer, std::uint32_t Seed, std::int32_t Next, std::int32_t Count,
           std::int64_t KillAt)
{
    const auto Killer = DieAtWrite(KillAt);
    auto Table = OpenLogTable(Folder);
    std::vector<std::int32_t> Live;
    for (const auto& [Key, Value] : ScanChangedRows(*Table).Values)
        if (Key.first == Writer)
            Live.push_back(Key.second);
    TChangePlan Plan(Writer, Seed, Next, std::move(Live));
    for (std::int32_t Made = 0; Count == 0 || Made < Count; ++Made) {
        TChangeReport Change = Plan.Next();
        if (!Report(Change))
            return 3;
        MakeChange(*Table, Writer, Change);
        Change.Done = 1;
        if (!Report(Change))
            return 3;
    }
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
        if (argc == 8 && std::strcmp(argv[1], "change") == 0)
            return Change(argv[2], std::stoi(argv[3]), static_cast<std::uint32_t>(std::stoul(argv[4])),
                          std::stoi(argv[5]), std::stoi(argv[6]), std::stoll(argv[7]));
        if (argc == 5 && std::strcmp(argv[1], "sql") == 0)
            return RunStatement(argv[2], std::stoll(argv[3]), argv[4]);
        if (argc == 4 && std::strcmp(argv[1], "scan") == 0)
            return Scan(argv[2], std::stoi(argv[3]));
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "%s\n", Error.what());
        return 2;
    }
    std::fprintf(stderr, "usage: %s write|persist FOLDER WRITER COUNT | change FOLDER WRITER SEED NEXT COUNT KILLAT | "
                         "sql FOLDER KILLAT STATEMENT | scan FOLDER WRITERS\n",
                 argv[0]);
    return 2;
}
