// Model-based test of the trees: long random sequences of inserts and
// deletes, mirrored in an ordered map, with the whole tree checked after
// every operation (structure, counts, links, packed sizes, free chain) and
// its contents compared with the model.

#include "TreeFixture.h"

#include "db/engine/index/IndexKeyFields.h"

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <sstream>

namespace cairn::testing {
namespace {

enum class TOrder { Random,
                    Ascending,
                    Descending };

struct TModelCase {
    std::uint32_t PageSize;
    std::uint8_t Compression;
    bool Unique;
    bool Descending;
    bool NoKeyStatistics;
    bool LimitKeySize = false;  // the largest key the page size allows: three entries a page
    TOrder Order = TOrder::Random;
};

std::string CaseName(const ::testing::TestParamInfo<TModelCase>& Info)
{
    const TModelCase& C = Info.param;
    std::ostringstream Name;
    Name << "Page" << C.PageSize << "_Compression" << int(C.Compression) << (C.Unique ? "_Unique" : "_NonUnique")
         << (C.Descending ? "_Descending" : "_Ascending") << (C.NoKeyStatistics ? "_NoStatistics" : "")
         << (C.LimitKeySize ? "_LimitKey" : "")
         << (C.Order == TOrder::Ascending ? "_InsertAscending" : C.Order == TOrder::Descending ? "_InsertDescending"
                                                                                               : "");
    return Name.str();
}

// The model's own order, written apart from the engine's comparison so that
// an ordering fault in the engine shows: each segment compares as unsigned
// bytes, reversed when descending; the bytes after the last segment ascend.
struct TModelOrder {
    const TKeyFormat* F;

    bool operator()(const Bytes& A, const Bytes& Z) const
    {
        std::size_t Start = 0;
        for (const TKeySegment& Segment : F->Segments) {
            const std::size_t Length = std::min<std::size_t>(Segment.Length, A.size() - Start);
            const auto First = [Start](const Bytes& K) { return K.begin() + static_cast<std::ptrdiff_t>(Start); };
            const auto Span = static_cast<std::ptrdiff_t>(Length);
            if (!std::equal(First(A), First(A) + Span, First(Z))) {
                const bool Before = std::lexicographical_compare(First(A), First(A) + Span, First(Z), First(Z) + Span);
                return Segment.Descending ? !Before : Before;
            }
            Start += Length;
        }
        return std::lexicographical_compare(A.begin() + static_cast<std::ptrdiff_t>(Start), A.end(),
                                            Z.begin() + static_cast<std::ptrdiff_t>(Start), Z.end());
    }
};

class IndexTreeModel : public ::testing::TestWithParam<TModelCase> {
protected:
    // Key sizes chosen so that pages hold about a dozen keys and trees grow
    // three or four levels deep with a few hundred keys.
    static constexpr std::uint16_t ValueBytes = 60;

    TKeyFormat Format() const
    {
        const TModelCase& C = GetParam();
        std::uint16_t Segment = C.PageSize == 1024 ? ValueBytes : 5 * ValueBytes;
        if (C.LimitKeySize) Segment = static_cast<std::uint16_t>(MaximumKeySize(C.PageSize) - (C.Unique ? 0 : 4));
        TKeyFormat F = TKeyFormat::Plain(static_cast<std::uint16_t>(Segment + (C.Unique ? 0 : 4)), C.Unique,
                                         C.Compression, C.NoKeyStatistics);
        F.Segments.push_back({Segment, C.Descending, false, false});
        F.RecomputePlain();
        return F;
    }

    // A few letters of a small alphabet (shared prefixes), then a run of
    // random bytes of random length (so compressed pages still fill), then
    // zeros (trailing-zero compression). Non-unique keys draw their value
    // from a small pool and differ by the record identifier suffix.
    Bytes RandomValue(std::mt19937& Random, std::size_t Segment) const
    {
        Bytes Value(Segment, 0);
        Value[0] = Random() % 8 == 0 ? 0 : 1;
        std::size_t i = 1;
        for (const std::size_t Letters = 1 + Random() % 3; i <= Letters; ++i)
            Value[i] = static_cast<std::uint8_t>('a' + Random() % 3);
        for (const std::size_t End = i + Segment / 3 + Random() % (Segment / 2); i < End; ++i)
            Value[i] = static_cast<std::uint8_t>(1 + Random() % 255);
        return Value;
    }

    Bytes RandomKey(std::mt19937& Random, const TKeyFormat& F, std::uint32_t Serial)
    {
        const std::size_t Segment = F.Segments[0].Length;
        if (FPool.empty())
            for (int i = 0; i < 400; ++i) FPool.push_back(RandomValue(Random, Segment));
        Bytes Key = F.KeyUnique ? RandomValue(Random, Segment) : FPool[Random() % FPool.size()];
        Key.resize(F.KeySize, 0);
        if (!F.KeyUnique) EncodeKeyInteger(static_cast<std::int32_t>(Serial), Key.data() + Segment);
        return Key;
    }

    using TModel = std::map<Bytes, std::uint32_t, std::function<bool(const Bytes&, const Bytes&)>>;

    TModel NewModel(const TKeyFormat& F) const
    {
        return TModel([F](const Bytes& A, const Bytes& Z) { return TModelOrder{&F}(A, Z); });
    }

    // The whole tree against the model; the contents and positions every
    // 50th step and while the tree is almost empty.
    void CheckAgainst(TTreeBench& B, const TModel& Model, std::mt19937& Random, int Step, int& Depth)
    {
        const TKeyFormat& F = B.Tree.Format();
        TTreeReport Report;
        const std::vector<std::string> Findings = B.Check(&Report);
        ASSERT_TRUE(Findings.empty()) << "step " << Step << ": " << Findings.front();
        ASSERT_EQ(Report.KeyCount, Model.size());
        Depth = std::max(Depth, Report.Levels);
        if (Step % 50 != 0 && Model.size() >= 3) return;
        const auto Contents = B.Contents();
        ASSERT_EQ(Contents.size(), Model.size());
        auto M = Model.begin();
        for (const auto& [Key, Number] : Contents) {
            ASSERT_EQ(Key, M->first);
            ASSERT_EQ(Number, M->second);
            ++M;
        }
        ASSERT_EQ(B.Tree.KeyCount(), Model.size());
        if (Model.empty() || F.NoKeyStatistics) return;
        const std::size_t Position = Random() % Model.size();
        auto Probe = std::next(Model.begin(), static_cast<std::ptrdiff_t>(Position));
        ASSERT_EQ(B.Tree.KeyPosition(Probe->first.data()), Position);
        const std::optional<TTreeEntry> Entry = B.Tree.EntryAt(static_cast<std::uint32_t>(Position));
        ASSERT_TRUE(Entry.has_value());
        ASSERT_EQ(Entry->Key, Probe->first);
        ASSERT_EQ(Entry->RecordNumber, Probe->second);
        ASSERT_FALSE(B.Tree.EntryAt(static_cast<std::uint32_t>(Model.size())).has_value());
    }

    std::vector<Bytes> FPool;
};

TEST_P(IndexTreeModel, RandomInsertsAndDeletesKeepTheTreeExact)
{
    const TKeyFormat F = Format();
    TTreeBench B(GetParam().PageSize, F);
    TModel Model = NewModel(F);
    std::mt19937 Random(GetParam().PageSize * 31 + GetParam().Compression * 7 + GetParam().Unique);
    std::uint32_t Serial = 0;
    int Depth = 0;
    std::size_t Largest = 0;
    // Grow, shrink to nothing, grow again: every phase of the tree's life.
    const int Phases[][2] = {{550, 85}, {650, 20}, {250, 75}};
    for (const auto& Phase : Phases) {
        for (int Step = 0; Step < Phase[0]; ++Step) {
            const bool Insert = Model.empty() || static_cast<int>(Random() % 100) < Phase[1];
            if (Insert) {
                const Bytes Key = RandomKey(Random, F, ++Serial);
                const bool Exists = Model.count(Key) != 0;
                const std::uint16_t Code = ErrorCodeOf([&] { B.Tree.InsertKey(Key.data(), Serial); });
                ASSERT_EQ(Code, Exists ? CAIRN_KEYVIOL : 0) << "step " << Step;
                if (!Exists) Model.emplace(Key, Serial);
            } else {
                auto It = Model.begin();
                std::advance(It, Random() % Model.size());
                B.Tree.DeleteKey(It->first.data());
                Model.erase(It);
            }
            ASSERT_NO_FATAL_FAILURE(CheckAgainst(B, Model, Random, Step, Depth));
            Largest = std::max(Largest, Model.size());
        }
    }
    EXPECT_GE(Depth, 3) << "the sequence should grow the tree past two levels; at most " << Largest << " keys, "
                        << B.Store.PageCount() << " pages";
}

// Keys inserted in key order (each goes to the first or the last leaf), then
// deleted from the other end: the shapes that add levels fastest when pages
// hold few keys.
class IndexTreeOrderedModel : public IndexTreeModel {};

TEST_P(IndexTreeOrderedModel, OrderedInsertsAndDeletesKeepTheTreeExact)
{
    const TKeyFormat F = Format();
    TTreeBench B(GetParam().PageSize, F);
    TModel Model = NewModel(F);
    std::mt19937 Random(GetParam().PageSize + GetParam().Compression * 3 + GetParam().Unique);
    TModel Distinct = NewModel(F);
    for (std::uint32_t Serial = 1; Distinct.size() < 300; ++Serial) Distinct.emplace(RandomKey(Random, F, Serial), Serial);
    std::vector<std::pair<Bytes, std::uint32_t>> Ordered(Distinct.begin(), Distinct.end());
    if (GetParam().Order == TOrder::Descending) std::reverse(Ordered.begin(), Ordered.end());
    int Depth = 0, Step = 0;
    for (const auto& [Key, Number] : Ordered) {
        B.Tree.InsertKey(Key.data(), Number);
        Model.emplace(Key, Number);
        ASSERT_NO_FATAL_FAILURE(CheckAgainst(B, Model, Random, ++Step, Depth));
    }
    EXPECT_LE(Depth, 12) << "300 keys, at least two entries per page after a split";
    for (auto It = Ordered.rbegin(); It != Ordered.rend(); ++It) {
        B.Tree.DeleteKey(It->first.data());
        Model.erase(It->first);
        ASSERT_NO_FATAL_FAILURE(CheckAgainst(B, Model, Random, ++Step, Depth));
    }
    EXPECT_EQ(B.Store.RootPage(0), 0u);
}

std::vector<TModelCase> AllCases()
{
    std::vector<TModelCase> Cases;
    for (std::uint32_t PageSize : {1024u, 4096u})
        for (std::uint8_t Compression = kcNone; Compression <= kcFull; ++Compression)
            for (bool Unique : {true, false}) Cases.push_back({PageSize, Compression, Unique, !Unique, false});
    Cases.push_back({1024, kcNone, true, true, true});
    Cases.push_back({1024, kcFull, false, false, true});
    for (std::uint8_t Compression = kcNone; Compression <= kcFull; ++Compression)
        for (bool Unique : {true, false}) Cases.push_back({1024, Compression, Unique, !Unique, false, true});
    return Cases;
}

std::vector<TModelCase> OrderedCases()
{
    std::vector<TModelCase> Cases;
    for (std::uint8_t Compression : {kcNone, kcFull})
        for (bool Unique : {true, false})
            for (TOrder Order : {TOrder::Ascending, TOrder::Descending})
                Cases.push_back({1024, Compression, Unique, false, false, true, Order});
    Cases.push_back({4096, kcNone, true, false, false, true, TOrder::Descending});
    return Cases;
}

INSTANTIATE_TEST_SUITE_P(Trees, IndexTreeModel, ::testing::ValuesIn(AllCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Trees, IndexTreeOrderedModel, ::testing::ValuesIn(OrderedCases()), CaseName);

}  // namespace
}  // namespace cairn::testing
