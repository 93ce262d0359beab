/*
 * Stores a stream of outcomes in bounded memory and selects line points and marks from it. The
 * first LevelCapacity points stay in FHead one by one; later ones enter level 0, and when a level
 * is full its two oldest buckets merge into one on the next level, which covers twice as many
 * points. To read, ForEachRun visits head and levels in X order, ForEachSliceEnding gathers the
 * runs into slices, and AddLine and AddMarks turn slices into output. Buckets hold offsets from
 * their start, runs absolute indices.
 */
#include "app/core/GraphStore.h"

#include <algorithm>
#include <stdexcept>

namespace harrowmark::app {

TGraphStore::TGraphStore()
{
    // Push holds a reference to a level while its recursive call may add the next one. Reserving
    // room for MaxLevels keeps emplace_back from moving the levels and leaving that reference
    // dangling.
    FLevels.reserve(MaxLevels);
}

void TGraphStore::Append(double Y, bool Lost)
{
    TBucket Point;  // a bucket of one
    if (Lost) {
        Point.FirstLost = Point.LastLost = 0;
    } else {
        Point.LowY = Point.HighY = Y;
        Point.Low = Point.High = 0;
    }
    if (FCount < LevelCapacity) {
        if (FHead.empty()) FHead.reserve(LevelCapacity);
        FHead.push_back(Point);
    } else {
        // FCount is still the index of the new point here, so it is raised afterwards.
        Push(0, Point, FCount);
    }
    ++FCount;
}

// Later must follow Into, with positions counted from the same start. Equal values keep the
// earlier point, while the last loss comes from Later whenever it has one.
template <typename TAt>
void TGraphStore::Merge(TExtremes<TAt>& Into, const TExtremes<TAt>& Later)
{
    constexpr TAt None = TExtremes<TAt>::None;
    if (Later.Low != None && (Into.Low == None || Later.LowY < Into.LowY)) {
        Into.Low = Later.Low;
        Into.LowY = Later.LowY;
    }
    if (Later.High != None && (Into.High == None || Later.HighY > Into.HighY)) {
        Into.High = Later.High;
        Into.HighY = Later.HighY;
    }
    if (Into.FirstLost == None) Into.FirstLost = Later.FirstLost;
    if (Later.LastLost != None) Into.LastLost = Later.LastLost;
}

TGraphStore::TRun TGraphStore::RunOf(const TBucket& Bucket, std::size_t Start, std::size_t Width)
{
    const auto At = [Start](std::uint32_t Offset) { return Offset == TBucket::None ? TRun::None : Start + Offset; };
    TRun Run;
    Run.LowY = Bucket.LowY;
    Run.HighY = Bucket.HighY;
    Run.Low = At(Bucket.Low);
    Run.High = At(Bucket.High);
    Run.FirstLost = At(Bucket.FirstLost);
    Run.LastLost = At(Bucket.LastLost);
    Run.Start = Start;
    Run.End = Start + Width;
    return Run;
}

// Adds Bucket, whose first point has index Start, as the newest of level K. A full level first
// makes room: its two oldest buckets go up as a pair, or, on the last level, the oldest one is
// discarded.
void TGraphStore::Push(std::size_t K, const TBucket& Bucket, std::size_t Start)
{
    if (K == FLevels.size()) {
        FLevels.emplace_back();
        FLevels.back().Ring.resize(LevelCapacity);
        FLevels.back().First = Start;
    }
    TLevel& Level = FLevels[K];
    if (Level.Size == LevelCapacity) {
        const std::size_t Width = std::size_t{1} << K;
        const std::size_t Drop = K + 1 < MaxLevels ? 2 : 1;
        if (Drop == 2) {
            TBucket Pair = Level.Ring[Level.Head];
            TBucket Later = Level.Ring[(Level.Head + 1) % LevelCapacity];
            for (std::uint32_t* At : {&Later.Low, &Later.High, &Later.FirstLost, &Later.LastLost}) {
                // Later's offsets count from its own start and have to count from the pair's. On
                // level 3 a bucket covers 8 points, so offset 2 becomes 10.
                if (*At != TBucket::None) *At += static_cast<std::uint32_t>(Width);
            }
            Merge(Pair, Later);
            // Level.First is still the start of the pair; it moves on below.
            Push(K + 1, Pair, Level.First);
        }
        Level.Head = (Level.Head + Drop) % LevelCapacity;
        Level.Size -= Drop;
        Level.First += Drop * Width;
    }
    Level.Ring[(Level.Head + Level.Size) % LevelCapacity] = Bucket;
    ++Level.Size;
}

template <typename TVisit>
void TGraphStore::ForEachRun(std::size_t First, std::size_t Last, TVisit Visit) const
{
    for (std::size_t I = First; I < std::min(Last, FHead.size()); ++I) Visit(RunOf(FHead[I], I, 1));
    for (std::size_t K = FLevels.size(); K-- > 0;) {
        const TLevel& Level = FLevels[K];
        const std::size_t Width = std::size_t{1} << K;
        const std::size_t End = Level.First + Level.Size * Width;
        if (End <= First || Level.First >= Last) continue;
        // Buckets are visited whole even where they stick out of the range. With Width 4,
        // Level.First 100 and the range 106 to 113, From is 1 and To is 4, which covers 104 to
        // 115.
        const std::size_t From = First > Level.First ? (First - Level.First) / Width : 0;
        const std::size_t To = std::min(Level.Size, (Last - Level.First + Width - 1) / Width);
        for (std::size_t I = From; I < To; ++I) {
            const std::size_t Start = Level.First + I * Width;
            Visit(RunOf(Level.Ring[(Level.Head + I) % LevelCapacity], Start, Width));
        }
    }
}

template <typename TSlice>
void TGraphStore::ForEachSlice(TIndexSpan Span, std::size_t Budget, TSlice Slice) const
{
    const std::size_t First = Span.First;
    const std::size_t Last = std::min(Span.Last, FCount);
    if (First >= Last) return;
    const std::size_t Count = Last - First;
    Budget = std::max<std::size_t>(Budget, 4);
    const std::size_t Slices = Count <= Budget ? Count : Budget / 2;
    std::size_t S = 0;
    // Positions arrive in rising order, so S can keep its place between calls. At is below Last,
    // where the final slice ends, so the loop stops.
    ForEachSliceEnding(
        First, Last, [&](std::size_t At) {
            while (First + Count * (S + 1) / Slices <= At) ++S;
            return First + Count * (S + 1) / Slices;
        },
        Slice);
}

template <typename TSlice>
void TGraphStore::ForEachSlice(TIndexSpan Span, std::size_t Width, TAligned, TSlice Slice) const
{
    const std::size_t First = Span.First;
    const std::size_t Last = std::min(Span.Last, FCount);
    if (First >= Last) return;
    Width = std::max<std::size_t>(Width, 1);
    // Slice ends are multiples of Width counted from index 0, not from Span, so scrolling the
    // window leaves the edges where they were. With Width 50, position 120 falls in the slice
    // ending at 150.
    ForEachSliceEnding(
        First, Last, [Width](std::size_t At) { return (At / Width + 1) * Width; }, Slice);
}

template <typename TEndOf, typename TSlice>
void TGraphStore::ForEachSliceEnding(std::size_t First, std::size_t Last, TEndOf EndOf, TSlice Slice) const
{
    std::size_t SliceEnd = EndOf(First);
    // The slice so far as one run, and those of its runs that hold a loss.
    TRun Sum;
    bool Open = false;
    std::vector<TRun> Losses;
    ForEachRun(First, Last, [&](const TRun& Run) {
        // A run belongs to the slice its start falls in, even if it reaches past the end. Where
        // buckets are wider than slices, a slice in which no run starts gets no call.
        if (Run.Start >= SliceEnd) {
            if (Open) Slice(Sum, Losses);
            Open = false;
            Losses.clear();
            SliceEnd = EndOf(Run.Start);
        }
        if (Open) {
            Merge<std::size_t>(Sum, Run);
            Sum.End = Run.End;
        } else {
            Sum = Run;
            Open = true;
        }
        if (Run.FirstLost != TRun::None) Losses.push_back(Run);
    });
    if (Open) Slice(Sum, Losses);
}

// A bucket remembers just its first and last loss, so the stretch between them counts as lost. A
// run with losses at 10 and 20 answers true for 12 to 18, which breaks the line there.
bool TGraphStore::AnyLost(const std::vector<TRun>& Losses, std::size_t From, std::size_t To)
{
    if (From >= To) return false;
    return std::any_of(Losses.begin(), Losses.end(), [&](const TRun& Run) {
        return Run.FirstLost != TRun::None && Run.FirstLost < To && Run.LastLost >= From;
    });
}

void TGraphStore::AddLine(std::vector<TGraphPoint>& Out, const TRun& S, const std::vector<TRun>& Losses,
                          bool& LostPending)
{
    if (S.Low == TRun::None) {  // only lost outcomes here
        LostPending = true;
        return;
    }
    const bool LowFirst = S.Low <= S.High;
    const std::size_t A = LowFirst ? S.Low : S.High, Z = LowFirst ? S.High : S.Low;
    const bool Opening = Out.empty();
    Out.push_back({static_cast<double>(A), LowFirst ? S.LowY : S.HighY,
                   !Opening && (LostPending || AnyLost(Losses, S.Start, A))});
    if (Z != A) Out.push_back({static_cast<double>(Z), LowFirst ? S.HighY : S.LowY, AnyLost(Losses, A + 1, Z)});
    LostPending = AnyLost(Losses, Z + 1, S.End);
}

void TGraphStore::AddMarks(std::vector<TGraphMark>& Out, const TRun& S, double Top)
{
    // The slowest reply above Top is the first of the highest, if that is above.
    const std::size_t Slowest = S.High != TRun::None && S.HighY > Top ? S.High : TRun::None;
    const auto Add = [&](std::size_t At, TGraphMarkKind Kind) {
        if (At != TRun::None) Out.push_back({static_cast<double>(At), Kind});
    };
    // None has to compare greater than an index here, so that a missing mark sorts last and Add
    // skips it.
    const bool LostFirst = S.FirstLost < Slowest;
    Add(std::min(S.FirstLost, Slowest), LostFirst ? TGraphMarkKind::Lost : TGraphMarkKind::Clipped);
    Add(std::max(S.FirstLost, Slowest), LostFirst ? TGraphMarkKind::Clipped : TGraphMarkKind::Lost);
}

std::vector<TGraphPoint> TGraphStore::Select(TIndexSpan Span, std::size_t Budget) const
{
    std::vector<TGraphPoint> Out;
    bool LostPending = false;  // a lost outcome follows the last point in Out
    ForEachSlice(Span, Budget,
                 [&](const TRun& S, const std::vector<TRun>& Losses) { AddLine(Out, S, Losses, LostPending); });
    return Out;
}

std::vector<TGraphMark> TGraphStore::SelectMarks(TIndexSpan Span, std::size_t Budget, double Top) const
{
    std::vector<TGraphMark> Out;
    ForEachSlice(Span, Budget, [&](const TRun& S, const std::vector<TRun>&) { AddMarks(Out, S, Top); });
    return Out;
}

void TGraphStore::SelectInSlices(TIndexSpan Span, std::size_t Width, double Top, std::vector<TGraphPoint>& Line,
                                 std::vector<TGraphMark>& Marks) const
{
    Line.clear();
    Marks.clear();
    bool LostPending = false;
    // One pass fills both, so line and marks come from the same slices.
    ForEachSlice(Span, Width, TAligned{}, [&](const TRun& S, const std::vector<TRun>& Losses) {
        AddLine(Line, S, Losses, LostPending);
        AddMarks(Marks, S, Top);
    });
}

bool TGraphStore::LostAt(std::size_t Index) const
{
    if (Index < FHead.size()) return FHead[Index].FirstLost != TBucket::None;
    // Levels are searched from the newest points back. Above level 0 the answer is for the whole
    // bucket: true if a point in it was lost. An index not yet appended or already discarded ends
    // in the exception.
    for (std::size_t K = 0; K < FLevels.size(); ++K) {
        const TLevel& Level = FLevels[K];
        if (Index < Level.First) continue;
        const std::size_t I = (Index - Level.First) >> K;
        if (I >= Level.Size) break;
        return Level.Ring[(Level.Head + I) % LevelCapacity].FirstLost != TBucket::None;
    }
    throw std::out_of_range("TGraphStore::LostAt");
}

std::size_t TGraphStore::MemoryBytes() const
{
    // Counts capacity, not use. A ring gets its full size when its level is created, so the figure
    // grows in steps and not with each point.
    std::size_t Bytes = sizeof *this + FLevels.capacity() * sizeof(TLevel);
    Bytes += FHead.capacity() * sizeof(TBucket);
    for (const TLevel& Level : FLevels) Bytes += Level.Ring.capacity() * sizeof(TBucket);
    return Bytes;
}

}  // namespace harrowmark::app
