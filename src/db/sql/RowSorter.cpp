/*
 * Sorts rows by their keys, keeping arrival order among equals. With a row limit, Add holds the
 * rows in memory and now and then cuts them back to the best ones; without one, it writes a sorted
 * run to a temporary file whenever the memory budget is reached. Finish comes last and delivers
 * the rows in order, either straight from memory or by merging the runs with one row of each in
 * memory.
 */
#include "db/sql/RowSorter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <queue>
#include <system_error>

namespace cairn {

namespace {

// An estimate to hold against the budget: the structures and the text lengths, without spare
// capacity in the vectors or strings.
std::size_t RowBytes(const TSortRow& Row)
{
    std::size_t bytes = sizeof(TSortRow);
    for (const auto* values : {&Row.Keys, &Row.Values})
        for (const TSqlValue& value : *values) bytes += sizeof(TSqlValue) + value.Text.size();
    return bytes;
}

// A short read can leave errno at 0, which would read as success, so EIO stands in for it.
[[noreturn]] void RaiseFileError(const char* What)
{
    throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(), What);
}

}  // namespace

// One sorted run in its own unnamed temporary file, read back row by row.
struct TRowSorter::TRun {
    struct TClose {
        void operator()(std::FILE* File) const { std::fclose(File); }
    };
    std::unique_ptr<std::FILE, TClose> File;
    std::size_t KeyCount = 0, ValueCount = 0;

    void Put(const void* Data, std::size_t Size)
    {
        if (Size > 0 && std::fwrite(Data, 1, Size, File.get()) != Size) RaiseFileError("writing a sort run");
    }
    // False means a clean end, with nothing read at the end of the file. A partial read, say 3 of
    // 8 bytes, raises instead, so a truncated run is not taken for a finished one.
    bool Get(void* Data, std::size_t Size)
    {
        if (Size == 0) return true;
        const std::size_t got = std::fread(Data, 1, Size, File.get());
        if (got == Size) return true;
        if (got == 0 && std::feof(File.get())) return false;
        RaiseFileError("reading a sort run");
    }
    void Write(const TSqlValue& Value)
    {
        // Fields go out in native byte order, since the same process reads them back. The text
        // length precedes the text, and Read must take the fields in this same order.
        const auto kind = static_cast<std::uint8_t>(Value.Kind);
        const auto size = static_cast<std::uint32_t>(Value.Text.size());
        Put(&kind, 1);
        Put(&Value.Int, sizeof Value.Int);
        Put(&Value.Real, sizeof Value.Real);
        Put(&size, sizeof size);
        Put(Value.Text.data(), size);
    }
    bool Read(TSqlValue& Value)
    {
        std::uint8_t kind = 0;
        std::uint32_t size = 0;
        if (!Get(&kind, 1)) return false;
        if (!Get(&Value.Int, sizeof Value.Int) || !Get(&Value.Real, sizeof Value.Real) || !Get(&size, sizeof size))
            RaiseFileError("reading a sort run");
        Value.Kind = static_cast<TValueKind>(kind);
        Value.Text.resize(size);
        if (!Get(Value.Text.data(), size)) RaiseFileError("reading a sort run");
        return true;
    }
    void Write(const TSortRow& Row)
    {
        for (const TSqlValue& value : Row.Keys) Write(value);
        for (const TSqlValue& value : Row.Values) Write(value);
    }
    // False at the run's end, which only the first value of a row may meet
    // (a row without keys starts with its values).
    bool Read(TSortRow& Row)
    {
        // The file holds no counts, so the row's shape comes from the run; each row in it must
        // have as many keys and values as these counts say.
        Row.Keys.resize(KeyCount);
        Row.Values.resize(ValueCount);
        bool first = true;
        for (auto* values : {&Row.Keys, &Row.Values})
            for (TSqlValue& value : *values) {
                if (!Read(value)) {
                    if (first) return false;
                    RaiseFileError("reading a sort run");
                }
                first = false;
            }
        // A row with neither keys nor values reads nothing and counts as the end; otherwise the
        // merge would never finish.
        return !first;
    }
};

TRowSorter::TRowSorter(std::vector<bool> Descending, std::int64_t Keep, std::size_t MemoryBudget)
    : FDescending(std::move(Descending)), FKeep(Keep), FBudget(MemoryBudget)
{
}

TRowSorter::~TRowSorter() = default;

// The first differing key decides, with its sign turned round for a descending column. Equal rows
// give false both ways, as the sort and the merge require.
bool TRowSorter::Before(const TSortRow& A, const TSortRow& B) const
{
    for (std::size_t i = 0; i < FDescending.size(); ++i) {
        const int c = CompareOrdered(A.Keys[i], B.Keys[i]);
        if (c != 0) return FDescending[i] ? c > 0 : c < 0;
    }
    return false;
}

void TRowSorter::SortHeld()
{
    std::stable_sort(FRows.begin(), FRows.end(), [this](const TSortRow& A, const TSortRow& B) { return Before(A, B); });
}

void TRowSorter::Add(TSortRow Row)
{
    FHeldBytes += RowBytes(Row);
    FRows.push_back(std::move(Row));
    if (FKeep >= 0) {
        // Trimming only at this size spreads the cost of sorting: with FKeep 10, the rows grow to
        // 36 before they are cut back to 10.
        if (FRows.size() >= 2 * static_cast<std::size_t>(FKeep) + 16) Trim();
    } else if (FHeldBytes >= FBudget) {
        WriteRun();
    }
}

// Keeps the best FKeep rows, in their arrival order among equals.
void TRowSorter::Trim()
{
    SortHeld();
    FRows.resize(static_cast<std::size_t>(FKeep));
}

void TRowSorter::WriteRun()
{
    SortHeld();
    auto run = std::make_unique<TRun>();
    // Cleared so that a failure which sets no errno is not reported with an older code.
    errno = 0;
    run->File.reset(std::tmpfile());
    if (!run->File) RaiseFileError("making a sort run");
    run->KeyCount = FDescending.size();
    run->ValueCount = FRows.empty() ? 0 : FRows.front().Values.size();
    for (const TSortRow& row : FRows) run->Write(row);
    // Buffered bytes may fail only when they are flushed, so this is checked before the rewind,
    // which clears the stream's error state and allows reading after writing.
    if (std::fflush(run->File.get()) != 0) RaiseFileError("writing a sort run");
    std::rewind(run->File.get());
    FRuns.push_back(std::move(run));
    FRows.clear();
    FHeldBytes = 0;
}

void TRowSorter::Finish(const std::function<bool(const TSortRow&)>& Deliver)
{
    std::int64_t delivered = 0;
    const auto give = [&](const TSortRow& Row) {
        // Trimming leaves extra rows behind, up to 35 with FKeep 10, so the limit is applied again
        // on delivery.
        if (FKeep >= 0 && delivered >= FKeep) return false;
        ++delivered;
        return Deliver(Row);
    };
    if (FRuns.empty()) {
        SortHeld();
        for (const TSortRow& row : FRows)
            if (!give(row)) break;
        FRows.clear();
        return;
    }
    // The rows still held become the last run, so the merge reads from files only and run order
    // stays arrival order.
    if (!FRows.empty()) WriteRun();
    // The next row of each run; ties go to the earlier run, which holds earlier rows.
    std::vector<TSortRow> heads(FRuns.size());
    // The queue puts its greatest element on top, so the order is reversed: the row to deliver
    // next must compare as greatest. With equal heads in runs 0 and 2, run 2 is the later one and
    // run 0 comes out first.
    const auto later = [&](std::size_t A, std::size_t B) {
        if (Before(heads[B], heads[A])) return true;
        return !Before(heads[A], heads[B]) && A > B;
    };
    std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> next(later);
    for (std::size_t i = 0; i < FRuns.size(); ++i)
        if (FRuns[i]->Read(heads[i])) next.push(i);
    while (!next.empty()) {
        const std::size_t i = next.top();
        // Removed before its head is overwritten, because the queue compares through heads and a
        // changed row would break its order.
        next.pop();
        if (!give(heads[i])) break;
        if (FRuns[i]->Read(heads[i])) next.push(i);
    }
    // Closes the temporary files, which also deletes them, even when Deliver stopped the merge
    // early.
    FRuns.clear();
}

}  // namespace cairn
