// Cursors in different processes on one shared table: what a reader sees of
// another process's inserts and when, reading runs of slots at once, and a
// writer kept out by another process's write lock.
#include "CursorFixture.h"

#include <map>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace cairn::testing {
namespace {

// A process of its own that runs one step each time it is told to and
// answers with one line; it ends when its input hangs up.
class TStepProcess {
public:
    template <class F>
    explicit TStepProcess(F&& Step)
    {
        int toChild[2];
        int toParent[2];
        if (::pipe(toChild) != 0 || ::pipe(toParent) != 0)
            return;
        FPid = ::fork();
        if (FPid == 0) {
            ::close(toChild[1]);
            ::close(toParent[0]);
            char step = 0;
            for (int n = 0; ::read(toChild[0], &step, 1) == 1; ++n) {
                std::string answer;
                try {
                    answer = Step(n);
                } catch (const std::exception& error) {
                    answer = std::string("raised: ") + error.what();
                }
                answer += '\n';
                if (::write(toParent[1], answer.data(), answer.size()) != static_cast<ssize_t>(answer.size()))
                    break;
            }
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
        FToChild = toChild[1];
        FFromChild = toParent[0];
    }
    ~TStepProcess()
    {
        ::close(FToChild);
        ::close(FFromChild);
        if (FPid > 0)
            ::waitpid(FPid, nullptr, 0);
    }
    TStepProcess(const TStepProcess&) = delete;
    TStepProcess& operator=(const TStepProcess&) = delete;

    // Runs the next step and returns its answer.
    std::string Step()
    {
        std::string answer;
        char byte = 0;
        if (::write(FToChild, "s", 1) != 1)
            return "(gone)";
        while (::read(FFromChild, &byte, 1) == 1 && byte != '\n')
            answer += byte;
        return answer;
    }

private:
    pid_t FPid = -1;
    int FToChild = -1;
    int FFromChild = -1;
};

class CursorSharingTest : public CursorTest {
protected:
    // Appends hosts wFrom ... wFrom+Count-1 in a process of its own.
    int AppendElsewhere(int From, int Count)
    {
        return RunInChild([&] {
            auto cursor = OpenCursor(SharedFolder());
            for (int i = From; i < From + Count; ++i)
                Append(*cursor, "w" + std::to_string(i));
            return 0;
        });
    }

    // Two processes append aFrom ... and bFrom ..., Count rows each, at once.
    void AppendInTwoProcesses(int From, int Count)
    {
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        std::vector<pid_t> appenders;
        for (const char* mark : {"a", "b"}) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(gate[1]);
                char go = 0;
                (void)!::read(gate[0], &go, 1);  // both start together
                ::_exit(RunInChild([&] {
                    auto cursor = OpenCursor(SharedFolder());
                    for (int i = From; i < From + Count; ++i)
                        Append(*cursor, mark + std::to_string(i));
                    return 0;
                }));
            }
            appenders.push_back(pid);
        }
        ::close(gate[0]);
        (void)!::write(gate[1], "gg", 2);
        ::close(gate[1]);
        for (const pid_t pid : appenders) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
    }

    static std::string Next(TDataCursor& Cursor)
    {
        std::vector<std::uint8_t> row(Cursor.RecordSize());
        return Cursor.GetNextRecord(row) == 0 ? HostOf(Cursor, row) : "(end)";
    }

    static std::string Prior(TDataCursor& Cursor)
    {
        std::vector<std::uint8_t> row(Cursor.RecordSize());
        return Cursor.GetPriorRecord(row) == 0 ? HostOf(Cursor, row) : "(begin)";
    }
};

// Splits a step's answer at its spaces.
std::vector<std::string> Words(const std::string& Answer)
{
    std::vector<std::string> words;
    std::istringstream in(Answer);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Hosts read after the rows known before, as two appenders leave them: each
// appender's rows once and in its own order, Count rows from From each.
std::string AppendedFault(const std::vector<std::string>& Hosts, int From, int Count)
{
    std::map<char, int> next{{'a', From}, {'b', From}};
    for (const std::string& host : Hosts) {
        auto at = next.find(host.empty() ? '?' : host[0]);
        if (at == next.end() || host.substr(1) != std::to_string(at->second++))
            return "unexpected " + host;
    }
    return next['a'] == From + Count && next['b'] == From + Count ? "" : "rows missing";
}

TEST_F(CursorSharingTest, AReaderSeesOtherProcessesRowsOnItsNextCacheMissOrLockAndNotBefore)
{
    CreateLogTable();
    ASSERT_EQ(AppendElsewhere(0, 6), 0);
    // The reader in a third process; its cursor lives there from step to step.
    std::unique_ptr<TDataCursor> cursor;
    // Each step's answer: what it read, word by word, in reading order.
    std::string answer;
    auto say = [&](const std::string& Word) { answer += (answer.empty() ? "" : " ") + Word; };
    auto count = [&] { say(std::to_string(cursor->RecordCount())); };
    TStepProcess reader([&](int Step) {
        TDataCursor& c = cursor ? *cursor : *(cursor = OpenCursor(QuickFolder()));
        TDataFile& data = c.DataTable()->DataFile();
        answer.clear();
        switch (Step) {
        case 0: {  // slots 1 and 2 read at once
            data.SetReadAheadBuffers(2);
            data.FreeBuffers();
            const std::int64_t readAhead = c.TotalSizeReadAheads();
            say(Next(c));
            say(std::to_string(c.TotalSizeReadAheads() - readAhead));
            break;
        }
        case 1: {  // served from the cache, without a lock
            const std::int64_t misses = data.CacheMisses();
            say(Next(c));
            say(Prior(c));
            say(Next(c));
            count();
            say("misses " + std::to_string(data.CacheMisses() - misses));
            say("locks " + std::to_string(c.DataTable()->DataTableLocks()->LockStates()));
            break;
        }
        case 2:  // slot 3 is not cached: the miss takes the read lock and finds the change
            say(Next(c));
            count();
            say(std::to_string(c.RecordNumber()));
            for (std::string host; (host = Next(c)) != "(end)";)
                say(host);
            break;
        case 3:  // the end of the rows it knows of is a miss too
            say(Prior(c));
            count();
            say(Next(c));
            count();
            say(Next(c));
            break;
        default:  // any lock sees them
            say(Prior(c));
            count();
            c.WriteLockTable();
            c.WriteUnlockTable();
            count();
            say("locks " + std::to_string(c.DataTable()->DataTableLocks()->LockStates()));
        }
        return answer;
    });
    EXPECT_EQ(reader.Step(), "w0 2");
    AppendInTwoProcesses(0, 100);
    EXPECT_EQ(reader.Step(), "w1 w0 w1 6 misses 0 locks 0");

    const std::vector<std::string> seen = Words(reader.Step());
    ASSERT_EQ(seen.size(), 206u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 6),
              (std::vector<std::string>{"w2", "206", "3", "w3", "w4", "w5"}));
    EXPECT_EQ(AppendedFault({seen.begin() + 6, seen.end()}, 0, 100), "");

    AppendInTwoProcesses(100, 1);
    const std::vector<std::string> polled = Words(reader.Step());
    ASSERT_EQ(polled.size(), 5u);
    EXPECT_EQ(polled[0] + " " + polled[1], seen.back() + " 206");
    EXPECT_EQ(polled[3], "208");
    EXPECT_EQ(AppendedFault({polled[2], polled[4]}, 100, 1), "");

    AppendInTwoProcesses(101, 1);
    EXPECT_EQ(reader.Step(), polled[2] + " 208 210 locks 0");

    // Every row once, identifiers and Ids without a gap, the table sound.
    ExpectRowsOnceWithoutGaps(*OpenCursor(QuickFolder()), 210);
    ExpectCheckClean();
}

TEST_F(CursorSharingTest, AScanReadsRunsOfConsecutiveSlotsAtOnceInItsDirection)
{
    CreateLogTable();
    auto cursor = OpenCursor(QuickFolder());
    for (int i = 0; i < 40; ++i)
        Append(*cursor, "h" + std::to_string(i));
    auto reader = OpenCursor(QuickFolder());
    TDataFile& data = reader->DataTable()->DataFile();
    data.FreeBuffers();
    data.SetReadAheadBuffers(16);
    std::int64_t reads = data.Reads();
    const std::int64_t readAhead = reader->TotalSizeReadAheads();
    EXPECT_EQ(Scan(*reader).size(), 40u);
    EXPECT_EQ(data.Reads() - reads, 3);  // 16 + 16 + 8 slots
    EXPECT_EQ(reader->TotalSizeReadAheads() - readAhead, 40);
    data.FreeBuffers();
    reads = data.Reads();
    reader->SetToEnd();
    int rows = 0;
    while (reader->GetPriorRecord() == 0)
        ++rows;
    EXPECT_EQ(rows, 40);
    // Near the end a backward run is held to the blocks after it as well:
    // 1, 2, 4, 8, 16 and the last 9.
    EXPECT_EQ(data.Reads() - reads, 6);
}

TEST_F(CursorSharingTest, AWriterKeptOutByAnotherProcessRaisesTheWriteLockError)
{
    CreateLogTable();
    int toChild[2];
    int toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    char byte = 0;
    auto writer = OpenCursor(QuickFolder());
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 0;
        std::unique_ptr<TDataCursor> holder;  // holds the lock until the child ends
        try {
            holder = OpenCursor(QuickFolder());
            holder->WriteLockTable();
        } catch (...) {
            code = 1;
        }
        (void)!::write(toParent[1], "x", 1);
        (void)!::read(toChild[0], &byte, 1);
        ::_exit(code);
    }
    // Whatever happens here, the child is let go and waited for.
    struct TRelease {
        TRelease(int ToChild, pid_t Pid) : Fd(ToChild), Child(Pid) {}
        int Fd;
        pid_t Child;
        ~TRelease()
        {
            (void)!::write(Fd, "x", 1);
            ::waitpid(Child, nullptr, 0);
        }
    };
    std::optional<TRelease> release;
    release.emplace(toChild[1], child);
    ASSERT_EQ(::read(toParent[0], &byte, 1), 1);
    ShortLockWaits();  // the child holds the lock until it is let go
    EXPECT_EQ(ErrorCodeOf([&] { Append(*writer, "a"); }), CAIRN_WRITELOCK);
    EXPECT_EQ(writer->TotalRecordCount(), 0);
    EXPECT_EQ(writer->DataTable()->DataTableLocks()->LockStates(), 0);
    release.reset();
    Append(*writer, "a");
    EXPECT_EQ(Scan(*writer), std::vector<std::string>{"a"});
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        ::close(fd);
}

}  // namespace
}  // namespace cairn::testing
