// Trees filled from ordered keys: sound by the verifier, at the page
// boundaries where a level is added, and usable afterwards by every tree
// operation; keys out of order and duplicates as the insert handles them.

#include "TreeFixture.h"

#include "db/engine/core/ErrorCodes.h"
#include "db/engine/index/IndexKeyFields.h"
#include "db/engine/index/TreeLoader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

namespace cairn::testing {
namespace {

struct TLoadCase {
    const char* Name;
    std::uint32_t PageSize;
    bool LargestKey;  // the longest key the page size allows
    std::uint8_t Compression;
    bool Unique;
    bool NoKeyStatistics;
    std::uint32_t Count;
    int Levels;
};

std::string CaseName(const ::testing::TestParamInfo<TLoadCase>& Info) { return Info.param.Name; }

TKeyFormat FormatOf(const TLoadCase& C)
{
    const std::uint16_t Size = C.LargestKey ? static_cast<std::uint16_t>(MaximumKeySize(C.PageSize)) : 5;
    return TKeyFormat::Plain(Size, C.Unique, C.Compression, C.NoKeyStatistics);
}

// Key order follows Serial; a few letters after it and zeros at the end
// give compressed pages shared leading bytes and trailing zeros.
Bytes KeyOf(const TKeyFormat& F, std::uint32_t Serial)
{
    Bytes Key = RecordKey(static_cast<std::int32_t>(Serial));
    Key.resize(F.KeySize, 0);
    for (std::size_t i = 5; i < std::min<std::size_t>(F.KeySize, 25); ++i)
        Key[i] = static_cast<std::uint8_t>('a' + (Serial + i) % 26);
    if (!F.KeyUnique) EncodeKeyInteger(static_cast<std::int32_t>(Serial), Key.data() + F.KeySize - 4);
    return Key;
}

// Plain ascending keys: byte order. The keys of one tree are all of one
// length, compared here as such.
struct TByteOrder {
    bool operator()(const Bytes& A, const Bytes& B) const
    {
        const std::size_t Common = std::min(A.size(), B.size());
        const int Order = Common == 0 ? 0 : std::memcmp(A.data(), B.data(), Common);
        return Order != 0 ? Order < 0 : A.size() < B.size();
    }
};
using TModel = std::map<Bytes, std::uint32_t, TByteOrder>;

// The tree sound and holding exactly the model, with positions and counts.
void ExpectTree(TTreeBench& B, const TModel& Model)
{
    const std::vector<std::string> Findings = B.Check();
    ASSERT_TRUE(Findings.empty()) << Findings.front();
    const auto Contents = B.Contents();
    const std::vector<std::pair<Bytes, std::uint32_t>> Expected(Model.begin(), Model.end());
    ASSERT_EQ(Contents, Expected);
    ASSERT_EQ(B.Tree.KeyCount(), Model.size());
    if (Model.empty() || B.Tree.Format().NoKeyStatistics) return;
    for (const std::size_t Position : {std::size_t{0}, Model.size() / 2, Model.size() - 1}) {
        const auto Probe = std::next(Model.begin(), static_cast<std::ptrdiff_t>(Position));
        EXPECT_EQ(B.Tree.KeyPosition(Probe->first.data()), Position);
        const std::optional<TTreeEntry> Entry = B.Tree.EntryAt(static_cast<std::uint32_t>(Position));
        ASSERT_TRUE(Entry.has_value());
        EXPECT_EQ(Entry->RecordNumber, Probe->second);
    }
}

class TreeLoaderShapes : public ::testing::TestWithParam<TLoadCase> {};

TEST_P(TreeLoaderShapes, LoadedTreeIsSoundAndTakesInsertsAndDeletes)
{
    const TLoadCase& C = GetParam();
    const TKeyFormat F = FormatOf(C);
    TTreeBench B(C.PageSize, F);
    TModel Model;
    // Even serials loaded, so that odd ones can be inserted between them.
    TTreeLoader Loader(B.Tree);
    for (std::uint32_t i = 1; i <= C.Count; ++i) {
        Loader.Add(KeyOf(F, 2 * i).data(), i);
        Model.emplace(KeyOf(F, 2 * i), i);
    }
    Loader.Finish();
    TTreeReport Report;
    ASSERT_TRUE(B.Check(&Report).empty());
    EXPECT_EQ(Report.Levels, C.Levels);
    ASSERT_NO_FATAL_FAILURE(ExpectTree(B, Model));
    EXPECT_EQ(B.Store.NextFreePage(), 0u);

    const std::uint32_t Last = 2 * C.Count;
    for (const std::uint32_t Serial : {Last + 1, 1u, C.Count | 1, Last + 3}) {
        if (Model.count(KeyOf(F, Serial)) != 0) continue;
        B.Tree.InsertKey(KeyOf(F, Serial).data(), 100000 + Serial);
        Model.emplace(KeyOf(F, Serial), 100000 + Serial);
        ASSERT_NO_FATAL_FAILURE(ExpectTree(B, Model)) << "after inserting " << Serial;
    }
    for (const std::uint32_t Serial : {2u, Last, 2 * (C.Count / 2 + 1)}) {
        if (Model.erase(KeyOf(F, Serial)) == 0) continue;
        B.Tree.DeleteKey(KeyOf(F, Serial).data());
        ASSERT_NO_FATAL_FAILURE(ExpectTree(B, Model)) << "after deleting " << Serial;
    }
}

// The log table's primary key on 4096-byte pages: 453 keys fill a leaf. On
// 1024-byte pages a leaf takes 112 five-byte keys and an interior page 77,
// so 9000 keys need a third level whose last page must borrow entries.
INSTANTIATE_TEST_SUITE_P(
    Shapes, TreeLoaderShapes,
    ::testing::Values(TLoadCase{"Empty", 4096, false, kcNone, true, false, 0, 0},
                      TLoadCase{"OneKey", 4096, false, kcNone, true, false, 1, 1},
                      TLoadCase{"OneFullLeaf", 4096, false, kcNone, true, false, 453, 1},
                      TLoadCase{"OneMoreThanAFullLeaf", 4096, false, kcNone, true, false, 454, 2},
                      TLoadCase{"ThreeLevels", 1024, false, kcNone, true, false, 9000, 3},
                      TLoadCase{"NoKeyStatistics", 1024, false, kcNone, true, true, 9000, 2},
                      TLoadCase{"LargestKeys", 1024, true, kcNone, true, false, 40, 4},
                      TLoadCase{"LargestKeysCompressedNonUnique", 1024, true, kcFull, false, false, 400, 5}),
    CaseName);

TEST(TreeLoaderTest, KeysOutOfOrderAreInsertedOneByOne)
{
    const TKeyFormat F = TKeyFormat::Plain(5, true, kcDuplicateBytes);
    TTreeBench B(1024, F);
    TModel Model;
    TTreeLoader Loader(B.Tree);
    std::vector<std::uint32_t> Serials;
    for (std::uint32_t i = 1; i <= 600; ++i) Serials.push_back(2 * i);
    // Ordered for a few pages, then every key anywhere.
    std::shuffle(Serials.begin() + 300, Serials.end(), std::mt19937(7));
    Serials.insert(Serials.begin() + 450, 301);
    for (const std::uint32_t Serial : Serials) {
        Loader.Add(KeyOf(F, Serial).data(), Serial);
        Model.emplace(KeyOf(F, Serial), Serial);
    }
    Loader.Finish();
    ExpectTree(B, Model);
}

TEST(TreeLoaderTest, DuplicateKeyIsFoundAndRaisesWithTheLoadGoingOn)
{
    const TKeyFormat F = TKeyFormat::Plain(5, true, kcNone);
    TTreeBench B(1024, F);
    TModel Model;
    TTreeLoader Loader(B.Tree);
    const auto Add = [&](std::uint32_t Serial, std::uint32_t Record) {
        return ErrorCodeOf([&] { Loader.Add(KeyOf(F, Serial).data(), Record); });
    };
    for (std::uint32_t i = 1; i <= 300; ++i) {
        ASSERT_EQ(Add(i, i), 0);
        Model.emplace(KeyOf(F, i), i);
    }
    EXPECT_TRUE(Loader.Contains(KeyOf(F, 300).data()));
    EXPECT_FALSE(Loader.Contains(KeyOf(F, 301).data()));
    EXPECT_EQ(Add(300, 999), CAIRN_KEYVIOL);  // the previous key again, still in order
    ASSERT_EQ(Add(301, 301), 0);
    Model.emplace(KeyOf(F, 301), 301);
    EXPECT_TRUE(Loader.Contains(KeyOf(F, 150).data()));  // out of order: searched for in the tree
    EXPECT_FALSE(Loader.Contains(KeyOf(F, 5000).data()));
    EXPECT_EQ(Add(150, 999), CAIRN_KEYVIOL);
    ASSERT_EQ(Add(302, 302), 0);
    Model.emplace(KeyOf(F, 302), 302);
    Loader.Finish();
    ExpectTree(B, Model);
}

}  // namespace
}  // namespace cairn::testing
