// The tree algorithms on concrete shapes: the log table's first split, the
// free chain, first-key propagation, and the errors for duplicates and
// damaged pages.

#include "TreeFixture.h"

#include "db/engine/data/ByteCoding.h"

namespace cairn::testing {
namespace {

// The key is an indicator byte and a four-byte record identifier. A leaf entry adds a four-byte
// record number and takes 9 bytes, an interior entry adds a subtree count as well and takes 13.
TKeyFormat LogTableFormat() { return TKeyFormat::Plain(5, true, kcNone); }

TEST(IndexTree, LogTableRootLeafSplitsAfter453Keys)
{
    // Behind its 13-byte header a 4096-byte page has 4083 bytes for entries: 4083 / 9 gives 453
    // keys in a leaf and 4083 / 13 gives 314 in an interior page.
    TTreeBench B(4096, LogTableFormat());
    for (int Id = 1; Id <= 453; ++Id) B.Tree.InsertKey(RecordKey(Id).data(), Id);
    {
        TPageRef Root = B.Store.FetchPage(B.Store.RootPage(0), B.Tree.Format());
        EXPECT_EQ(Root->PageType(), ptRootLeaf);
        EXPECT_EQ(Root->NumberOfKeys(), 453);
        EXPECT_EQ(Root->MaximumKeys(), 453);
        EXPECT_EQ(B.Store.PageCount(), 1u);
    }
    // One key too many splits the full leaf into halves of 227. The root now stands above two
    // leaves, which makes three pages.
    B.Tree.InsertKey(RecordKey(454).data(), 454);
    EXPECT_EQ(B.Store.PageCount(), 3u);
    TPageRef Root = B.Store.FetchPage(B.Store.RootPage(0), B.Tree.Format());
    ASSERT_EQ(Root->PageType(), ptRootInterior);
    ASSERT_EQ(Root->NumberOfKeys(), 2);
    EXPECT_EQ(Root->MaximumKeys(), 314);
    EXPECT_EQ(Bytes(Root->GetKey(1), Root->GetKey(1) + 5), RecordKey(1));
    // An interior entry carries the first key of its child, and the right leaf starts with key 227
    // + 1.
    EXPECT_EQ(Bytes(Root->GetKey(2), Root->GetKey(2) + 5), RecordKey(228));
    EXPECT_EQ(Root->GetLowerKeyCount(1), 227u);
    EXPECT_EQ(Root->GetLowerKeyCount(2), 227u);
    TPageRef Left = B.Store.FetchPage(Root->GetRecordNumber(1), B.Tree.Format());
    TPageRef Right = B.Store.FetchPage(Root->GetRecordNumber(2), B.Tree.Format());
    EXPECT_EQ(Left->PageType(), ptLeaf);
    EXPECT_EQ(Left->NumberOfKeys(), 227);
    EXPECT_EQ(Right->NumberOfKeys(), 227);
    EXPECT_EQ(Left->RightNumber(), Right.Number());
    EXPECT_EQ(Right->LeftNumber(), Left.Number());
    Root.Reset(), Left.Reset(), Right.Reset();
    EXPECT_TRUE(B.Check().empty());
    // Positions count from zero: 227 keys in the left leaf and the 72 keys 228 to 299 in the right
    // one come before key 300.
    EXPECT_EQ(B.Tree.KeyPosition(RecordKey(300).data()), 299u);
    EXPECT_EQ(B.Tree.FindRecord(RecordKey(300).data()), 300u);
}

TEST(IndexTree, FreeChainIsLastInFirstOut)
{
    TTreeBench B(1024, LogTableFormat());
    for (int i = 0; i < 10; ++i) B.Tree.AllocatePage();
    {
        TPageRef Five = B.Store.FetchPage(5, B.Tree.Format());
        B.Tree.ReleasePage(Five);
    }
    {
        TPageRef Nine = B.Store.FetchPage(9, B.Tree.Format());
        B.Tree.ReleasePage(Nine);
    }
    // The page released last heads the chain. Bytes 7 to 10 of a free page link to the one
    // released before it, so the chain runs 9, 5, and 0 ends it.
    EXPECT_EQ(B.Store.NextFreePage(), 9u);
    EXPECT_EQ(GetU32(&B.Store.Image(9)[7]), 5u);
    EXPECT_EQ(GetU32(&B.Store.Image(5)[7]), 0u);
    EXPECT_EQ(B.Tree.AllocatePage().Number(), 9u);
    EXPECT_EQ(B.Tree.AllocatePage().Number(), 5u);
    EXPECT_EQ(B.Tree.AllocatePage().Number(), 11u);
}

TEST(IndexTree, DeletingTheOnlyKeyEmptiesTheTree)
{
    TTreeBench B(1024, LogTableFormat());
    B.Tree.InsertKey(RecordKey(1).data(), 1);
    const std::uint32_t Root = B.Store.RootPage(0);
    B.Tree.DeleteKey(RecordKey(1).data());
    EXPECT_EQ(B.Store.RootPage(0), 0u);
    EXPECT_EQ(B.Store.NextFreePage(), Root);
    EXPECT_TRUE(B.Check().empty());
    EXPECT_EQ(ErrorCodeOf([&] { B.Tree.DeleteKey(RecordKey(1).data()); }), CAIRN_INDEXCORRUPT);
}

// Big keys make small pages: 3 keys per page with page size 1024.
Bytes BigKey(int Value)
{
    // Byte 0 marks a value that is not null, the integer follows in its sortable form, and the
    // zeros behind it only add length. With a record number an entry takes 304 bytes, and 1011 /
    // 304 gives 3.
    Bytes Key(300, 0);
    Key[0] = 1;
    EncodeKeyInteger(Value, Key.data() + 1);
    return Key;
}

TEST(IndexTree, SmallestKeyBecomesFirstKeyOnEveryLevel)
{
    TTreeBench B(1024, TKeyFormat::Plain(300, true, kcNone));
    for (int v = 100; v < 160; ++v) B.Tree.InsertKey(BigKey(v).data(), v);
    // Key 1 is below all of 100 to 159, so it starts the leftmost leaf and must replace the first
    // key in each page above it.
    B.Tree.InsertKey(BigKey(1).data(), 1);
    ASSERT_TRUE(B.Check().empty());
    int Levels = 0;
    for (std::uint32_t Number = B.Store.RootPage(0); Number != 0; ++Levels) {
        TPageRef Page = B.Store.FetchPage(Number, B.Tree.Format());
        EXPECT_EQ(Bytes(Page->GetKey(1), Page->GetKey(1) + 300), BigKey(1)) << "level " << Levels;
        Number = Page->IsLeaf() ? 0 : Page->GetRecordNumber(1);
    }
    // Two levels hold at most 3 * 3 = 9 keys, too few for the 61 inserted.
    EXPECT_GE(Levels, 3);
}

TEST(IndexTree, DuplicateKeyRaises9729BeforeAnyChange)
{
    TTreeBench B(1024, TKeyFormat::Plain(300, true, kcNone));
    for (int v = 0; v < 30; ++v) B.Tree.InsertKey(BigKey(v).data(), v);
    std::vector<Bytes> Before;
    for (std::uint32_t n = 1; n <= B.Store.PageCount(); ++n) Before.push_back(B.Store.Image(n));
    try {
        B.Tree.InsertKey(BigKey(17).data(), 99);
        FAIL() << "no error";
    } catch (const ECairnEngineError& E) {
        EXPECT_EQ(E.ErrorCode(), CAIRN_KEYVIOL);
        EXPECT_EQ(E.IndexName(), "Primary");
        EXPECT_EQ(E.TableName(), "t");
    }
    // Equal images show that the duplicate was found before any page was split or changed.
    for (std::uint32_t n = 1; n <= B.Store.PageCount(); ++n) EXPECT_EQ(B.Store.Image(n), Before[n - 1]) << n;
    EXPECT_EQ(ErrorCodeOf([&] { B.Tree.UpdateKey(BigKey(3).data(), BigKey(4).data(), 3); }), CAIRN_KEYVIOL);
    B.Tree.UpdateKey(BigKey(3).data(), BigKey(1000).data(), 77);
    EXPECT_FALSE(B.Tree.KeyExists(BigKey(3).data()));
    EXPECT_EQ(B.Tree.FindRecord(BigKey(1000).data()), 77u);
    EXPECT_TRUE(B.Check().empty());
    EXPECT_EQ(ErrorCodeOf([&] { B.Tree.UpdateKey(BigKey(300).data(), BigKey(301).data(), 3); }), CAIRN_INDEXCORRUPT);
}

TEST(IndexTree, DamagedPagesRaise8965AndNeverCrash)
{
    struct TDamage {
        const char* Name;
        std::function<void(TTreeBench&)> Apply;
    };
    // Offsets into a page image: 0 is the type, 1 the number of keys, and 13 + 300 the child
    // number behind the first key. A root that is its own child would send a descent round without
    // end if it went unnoticed.
    const TDamage Damages[] = {
        {"root of leaf type", [](TTreeBench& B) { B.Store.Image(B.Store.RootPage(0))[0] = ptLeaf; }},
        {"root without keys", [](TTreeBench& B) { PutU16(&B.Store.Image(B.Store.RootPage(0))[1], 0); }},
        {"root beyond the file", [](TTreeBench& B) { B.Store.SetRootPage(0, 500); }},
        {"child beyond the file", [](TTreeBench& B) { PutU32(&B.Store.Image(B.Store.RootPage(0))[13 + 300], 77); }},
        {"child is the root itself",
         [](TTreeBench& B) { PutU32(&B.Store.Image(B.Store.RootPage(0))[13 + 300], B.Store.RootPage(0)); }},
        {"unreadable page type", [](TTreeBench& B) { B.Store.Image(1)[0] = 9; }},
    };
    for (const TDamage& Damage : Damages) {
        TTreeBench B(1024, TKeyFormat::Plain(300, true, kcNone));
        for (int v = 0; v < 20; ++v) B.Tree.InsertKey(BigKey(v).data(), v);
        Damage.Apply(B);
        // BigKey(0) is already in the tree and leads down the first entry of each page. An intact
        // tree would report a key violation here, so this code shows that the damage was noticed
        // first.
        EXPECT_EQ(ErrorCodeOf([&] { B.Tree.InsertKey(BigKey(0).data(), 1); }), CAIRN_INDEXCORRUPT) << Damage.Name;
        EXPECT_EQ(ErrorCodeOf([&] { B.Tree.DeleteKey(BigKey(0).data()); }), CAIRN_INDEXCORRUPT) << Damage.Name;
        EXPECT_FALSE(B.Check().empty()) << Damage.Name;
    }
}

TEST(IndexTree, FreeChainPointingIntoATreeIsCorruption)
{
    TTreeBench B(1024, TKeyFormat::Plain(300, true, kcNone));
    for (int v = 0; v < 10; ++v) B.Tree.InsertKey(BigKey(v).data(), v);
    // The root is in use, and handing it out as a free page would let the caller overwrite the
    // tree.
    B.Store.SetNextFreePage(B.Store.RootPage(0));
    EXPECT_EQ(ErrorCodeOf([&] { B.Tree.AllocatePage(); }), CAIRN_INDEXCORRUPT);
    EXPECT_FALSE(B.Check().empty());
}

}  // namespace
}  // namespace cairn::testing
