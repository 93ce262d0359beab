/*
 * Keeps one index as a tree of pages: leaves hold keys with record numbers and are linked left and
 * right, while an interior entry holds a child's page number, its first key and the number of keys
 * below it. A search goes down from the slot's root page and notes the entry taken on each
 * interior page. An insert changes the leaf first, then uses those noted steps to raise the
 * counts, correct first keys and split full pages upwards. Positions are found by adding or
 * subtracting the subtree counts. Pages come from the page store, and pages given back are chained
 * through their right links for reuse.
 */
#include "db/engine/index/IndexTree.h"

#include <algorithm>
#include <cstdlib>

#include "db/engine/core/CairnEngineError.h"
#include "db/engine/core/ErrorCodes.h"

namespace cairn {

TIndexTree::TIndexTree(TPageStore& Store, std::size_t Slot, TKeyFormat Format, std::string IndexName)
    : FStore(Store), FSlot(Slot), FFormat(std::move(Format)), FIndexName(std::move(IndexName))
{
}

void TIndexTree::Corrupt() const
{
    FStore.RaiseError(CAIRN_INDEXCORRUPT);
    std::abort();  // RaiseError always throws
}

TPageRef TIndexTree::Fetch(std::uint32_t Number) const { return FStore.FetchPage(Number, FFormat); }

// Gives the page that follows a free page in the chain, 0 at the end. The checks keep a damaged
// chain from handing out a page that still holds keys, lies beyond the file or links to itself.
std::uint32_t TIndexTree::NextFreePageAfter(const TPageRef& Page) const
{
    const std::uint32_t Next = Page->RightNumber();
    // A free page has no keys; one that has keys is in use by some tree.
    if (Page->NumberOfKeys() != 0 || Next > FStore.PageCount() || Next == Page.Number()) Corrupt();
    return Next;
}

// Takes the head of the free chain, and lets the file grow only when the chain is empty.
TPageRef TIndexTree::AllocatePage()
{
    const std::uint32_t Number = FStore.NextFreePage();
    if (Number == 0) return FStore.AppendPage(FFormat);
    TPageRef Page = Fetch(Number);
    // The link to the next free page is read and made the new head while the page still carries
    // it; after that the page is laid out afresh for this tree.
    FStore.SetNextFreePage(NextFreePageAfter(Page));
    Page->Initialize(FFormat, FStore.PageBufferSize());
    return Page;
}

// Changes nothing; it only makes sure that the pages SplitUpwards will allocate can be had. With a
// depth of 2 and both interior pages full, four are needed: a right half for the leaf, for its
// parent and for the root, and the new root. If the leaf's parent has room, one is enough.
void TIndexTree::EnsurePagesForSplit(const TPath& Path)
{
    // One page for every level that overflows, from the leaf up, and one
    // for a new root when the root splits too.
    std::uint32_t Needed = 1;
    for (int Level = Path.Depth;; --Level) {
        if (Level == 0) {
            ++Needed;
            break;
        }
        const TPageRef Parent = Fetch(Path.Steps[Level - 1].Page);
        // An interior page that already holds its maximum overflows with the one entry the split
        // below it adds.
        if (Parent->NumberOfKeys() < Parent->MaximumKeys()) break;
        ++Needed;
    }
    std::uint32_t Free = 0;
    // Stops once enough free pages are counted, so neither a long chain nor one that runs in a
    // circle is followed further. With four needed and one free, the file must be able to grow by
    // three.
    for (std::uint32_t Number = FStore.NextFreePage(); Number != 0 && Free < Needed; ++Free)
        Number = NextFreePageAfter(Fetch(Number));
    if (!FStore.CanAppendPages(Needed - Free)) FStore.RaiseError(CAIRN_TABLEFULL);
}

// Puts the page at the head of the free chain. It is cleared because NextFreePageAfter takes a
// page with keys for damage, and it must link to the old head before it becomes the head, or the
// rest of the chain would be lost.
void TIndexTree::ReleasePage(TPageRef& Page)
{
    Page->Clear();
    Page->SetRightNumber(FStore.NextFreePage());
    FStore.SetNextFreePage(Page.Number());
}

// Returns the leaf where Key is or belongs, still held by its reference, and fills Path with one
// step for each interior page passed. Callers deal with an empty tree first, since a root of 0
// counts as damage here.
TIndexTree::TLeafHit TIndexTree::Descend(const std::uint8_t* Key, TPath& Path) const
{
    Path.Depth = 0;
    std::uint32_t Number = FStore.RootPage(FSlot);
    if (Number == 0) Corrupt();
    for (;;) {
        TPageRef Page = Fetch(Number);
        const bool AtRoot = Path.Depth == 0;
        const std::uint8_t Type = Page->PageType();
        // Root pages have types of their own, so a link that leads back to the root, or a root
        // number that points into the middle of a tree, is noticed.
        const bool TypeFits = AtRoot ? (Type == ptRootInterior || Type == ptRootLeaf)
                                     : (Type == ptInterior || Type == ptLeaf);
        if (!TypeFits || Page->NumberOfKeys() == 0) Corrupt();
        bool Equal = false;
        const int Entry = Page->Search(FFormat, Key, Equal);
        if (Page->IsLeaf()) return {std::move(Page), Entry, Equal};
        if (Path.Depth == MaxTreeLevels) Corrupt();
        // Search gives 0 for a key below all entries of the page. Such a key belongs in the first
        // child, whose first key InsertKey then lowers on the way up.
        Path.Steps[Path.Depth++] = {Number, std::max(Entry, 1)};
        Number = Page->GetRecordNumber(std::max(Entry, 1));
    }
}

// An interior entry repeats the first key of its child. The change goes on to the next level only
// while the child is entry 1 of its page; if the leaf is entry 3 of its parent, one update is
// enough. Level is that of the page whose first key changed.
void TIndexTree::PropagateFirstKey(const TPath& Path, int Level, const std::uint8_t* Key)
{
    for (int l = Level - 1; l >= 0; --l) {
        TPageRef Parent = Fetch(Path.Steps[l].Page);
        Parent->UpdateKey(Key, Path.Steps[l].Entry);
        if (Path.Steps[l].Entry != 1) break;
    }
}

// A duplicate key is refused before anything changes. After that the leaf is changed, then the
// pages above it, and splits come last.
void TIndexTree::InsertKey(const std::uint8_t* Key, std::uint32_t RecordNumber)
{
    // The first key of an empty tree makes a single leaf that is also the root; the slot gets its
    // number once the key is in it.
    if (FStore.RootPage(FSlot) == 0) {
        TPageRef Root = AllocatePage();
        Root->SetPageType(ptRootLeaf);
        Root->InsertKey(Key, RecordNumber, 1, 0);
        FStore.SetRootPage(FSlot, Root.Number());
        return;
    }
    TPath Path;
    TLeafHit Hit = Descend(Key, Path);
    if (Hit.Equal) FStore.RaiseError(CAIRN_KEYVIOL, FIndexName);
    // Whether the leaf overflows shows only with the key in it (packed sizes
    // vary); the pages a split needs are made sure of before anything else
    // changes, and the key is taken out again when they cannot be had, so
    // that a full file leaves the tree as it was.
    const int Entry = Hit.Leaf->InsertKey(Key, RecordNumber, 1, Hit.Entry);
    const bool Overflowed = Hit.Leaf->PageDataOverflowed();
    if (Overflowed) {
        try {
            EnsurePagesForSplit(Path);
        } catch (...) {
            Hit.Leaf->DeleteKey(Entry);
            throw;
        }
    }
    // Counts and first keys are brought up to date before any split, while the entry numbers in
    // Path still fit the pages they were noted for.
    for (int l = 0; l < Path.Depth; ++l) Fetch(Path.Steps[l].Page)->IncLowerKeyCount(Path.Steps[l].Entry);
    if (Entry == 1) PropagateFirstKey(Path, Path.Depth, Key);
    if (Overflowed) SplitUpwards(std::move(Hit.Leaf), Path, Path.Depth);
}

// Moves an entry by deleting and inserting. A new key that is already in the tree is refused
// before the old one is deleted; when both keys are equal that test is left out, as it would find
// the entry being changed.
void TIndexTree::UpdateKey(const std::uint8_t* OldKey, const std::uint8_t* NewKey, std::uint32_t RecordNumber)
{
    const bool Same = CompareKeys(FFormat, OldKey, NewKey) == 0;
    if (!Same && KeyExists(NewKey)) FStore.RaiseError(CAIRN_KEYVIOL, FIndexName);
    // Read now because it is gone after the delete, and putting the old key back needs it.
    const std::optional<std::uint32_t> OldRecord = FindRecord(OldKey);
    DeleteKey(OldKey);
    try {
        InsertKey(NewKey, RecordNumber);
    } catch (const ECairnEngineError& Error) {
        // A full file: the old key goes back where the delete freed room for it.
        if (Error.ErrorCode() != CAIRN_TABLEFULL || !OldRecord) throw;
        InsertKey(OldKey, *OldRecord);
        throw;
    }
}

bool TIndexTree::KeyExists(const std::uint8_t* Key) { return FindRecord(Key).has_value(); }

std::optional<std::uint32_t> TIndexTree::FindRecord(const std::uint8_t* Key)
{
    if (FStore.RootPage(FSlot) == 0) return std::nullopt;
    TPath Path;
    TLeafHit Hit = Descend(Key, Path);
    if (!Hit.Equal) return std::nullopt;
    return Hit.Leaf->GetRecordNumber(Hit.Entry);
}

// Number of keys that sort before Key, whether Key is in the tree or not. A hit on leaf entry 3
// with 40 keys in the subtrees to its left gives 2 + 40 = 42; a key that would go in after entry 3
// gives 43.
std::uint32_t TIndexTree::KeyPosition(const std::uint8_t* Key)
{
    if (FStore.RootPage(FSlot) == 0) return 0;
    TPath Path;
    TLeafHit Hit = Descend(Key, Path);
    std::uint32_t Position = Hit.Equal ? Hit.Entry - 1 : Hit.Entry;
    for (int l = 0; l < Path.Depth; ++l) Position += Fetch(Path.Steps[l].Page)->GetPageKeyCount(Path.Steps[l].Entry);
    return Position;
}

std::optional<TTreeEntry> TIndexTree::EntryAt(std::uint32_t Position)
{
    // DescendTo changes Position to the place within the leaf, counted from 0, while page entries
    // count from 1.
    const TPageRef Leaf = DescendTo(Position);
    if (!Leaf) return std::nullopt;
    const int Entry = static_cast<int>(Position) + 1;
    const std::uint8_t* Key = Leaf->GetKey(Entry);
    // The key is copied, as it lies in a page that is held only until this method returns.
    return TTreeEntry{std::vector<std::uint8_t>(Key, Key + FFormat.KeySize), Leaf->GetRecordNumber(Entry)};
}

// Copies the whole leaf that holds Position, so that a reader can take its neighbours without
// another descent. Leaf is emptied even when the position is past the end and the result is false.
bool TIndexTree::LeafAt(std::uint32_t Position, TTreeLeaf& Leaf)
{
    Leaf.Clear();
    Leaf.KeySize = FFormat.KeySize;
    std::uint32_t Within = Position;
    const TPageRef Page = DescendTo(Within);
    if (!Page) return false;
    const int Count = Page->NumberOfKeys();
    // Position of the leaf's first entry in the tree: for position 42 found at place 2 in its
    // leaf, First is 40.
    Leaf.First = Position - Within;
    Leaf.Keys.resize(static_cast<std::size_t>(Count) * FFormat.KeySize);
    Leaf.RecordNumbers.resize(static_cast<std::size_t>(Count));
    for (int Entry = 1; Entry <= Count; ++Entry) {
        std::copy_n(Page->GetKey(Entry), FFormat.KeySize,
                    Leaf.Keys.begin() + static_cast<std::ptrdiff_t>(Entry - 1) * FFormat.KeySize);
        Leaf.RecordNumbers[static_cast<std::size_t>(Entry - 1)] = Page->GetRecordNumber(Entry);
    }
    return true;
}

// Skips whole subtrees by their counts. With counts 10, 20 and 15, position 25 passes the first
// child, becomes 15 and goes into the second. A position beyond the last key gives an empty
// reference; Position has been reduced by then and is no longer the caller's value.
TPageRef TIndexTree::DescendTo(std::uint32_t& Position) const
{
    std::uint32_t Number = FStore.RootPage(FSlot);
    for (int Level = 0; Number != 0; ++Level) {
        TPageRef Page = Fetch(Number);
        if (Page->NumberOfKeys() == 0 || Level > MaxTreeLevels) Corrupt();
        if (Page->IsLeaf()) {
            if (Position < static_cast<std::uint32_t>(Page->NumberOfKeys())) return Page;
            // Below the root the parent counted the keys this leaf lacks.
            if (Level > 0) Corrupt();
            return {};
        }
        // Stays 0 when no entry covers the position, which ends the outer loop.
        Number = 0;
        for (int Entry = 1; Entry <= Page->NumberOfKeys(); ++Entry) {
            const std::uint32_t Count = Page->GetLowerKeyCount(Entry);
            if (Position < Count) {
                Number = Page->GetRecordNumber(Entry);
                break;
            }
            Position -= Count;
        }
    }
    return {};
}

// With key statistics the root alone knows the total; without them every leaf has to be read.
std::uint32_t TIndexTree::KeyCount()
{
    const std::uint32_t Root = FStore.RootPage(FSlot);
    if (Root == 0) return 0;
    if (!FFormat.NoKeyStatistics) return Fetch(Root)->TotalLowerKeyCount();
    std::uint32_t Count = 0;
    Scan([&Count](const std::uint8_t*, std::uint32_t) {
        ++Count;
        return true;
    });
    return Count;
}

// Goes down to the leftmost leaf and follows the right links, so keys come in index order. Visit
// gets a pointer into the page, good only during the call. When it returns false the scan ends at
// once, without the final comparison of counts.
void TIndexTree::Scan(const std::function<bool(const std::uint8_t*, std::uint32_t)>& Visit)
{
    std::uint32_t Number = FStore.RootPage(FSlot);
    if (Number == 0) return;
    for (int Level = 0;; ++Level) {
        TPageRef Page = Fetch(Number);
        if (Page->NumberOfKeys() == 0 || Level > MaxTreeLevels) Corrupt();
        if (Page->IsLeaf()) break;
        Number = Page->GetRecordNumber(1);
    }
    // A damaged right link could lead round in a circle: no level has more
    // pages than the file. A reader must not take part of the tree for all
    // of it: an empty leaf below the root, or a chain that ends before the
    // keys the root counts, is damage.
    const std::uint32_t Root = FStore.RootPage(FSlot);
    std::uint64_t Keys = 0;
    for (std::uint32_t Visited = 0; Number != 0; ++Visited) {
        if (Visited > FStore.PageCount()) Corrupt();
        TPageRef Leaf = Fetch(Number);
        if (!Leaf->IsLeaf() || (Leaf->NumberOfKeys() == 0 && Number != Root)) Corrupt();
        for (int i = 1; i <= Leaf->NumberOfKeys(); ++i)
            if (!Visit(Leaf->GetKey(i), Leaf->GetRecordNumber(i))) return;
        Keys += static_cast<std::uint64_t>(Leaf->NumberOfKeys());
        Number = Leaf->RightNumber();
    }
    if (!FFormat.NoKeyStatistics && Keys != Fetch(Root)->TotalLowerKeyCount()) Corrupt();
}

// Moves the upper half to Right: of 7 entries, 4 stay and 3 move. Both pages get a type for below
// the root, since a root that splits gets a new page above it.
void TIndexTree::SplitPage(TPage& Page, TPage& Right)
{
    const int Count = Page.NumberOfKeys();
    const std::uint8_t Type = Page.IsLeaf() ? ptLeaf : ptInterior;
    Page.SetPageType(Type);
    Right.SetPageType(Type);
    Page.MoveTailTo(Right, Count / 2);
    // Interior pages and unpacked leaves are done after the split by count; only a packed leaf can
    // still be too full on one side.
    if (!Page.IsLeaf() || Page.KeyCompressionType() == kcNone) return;
    // Packed sizes differ per entry: shift entries until both halves fit.
    while (Page.PageDataOverflowed() && Page.NumberOfKeys() > 1) Page.MoveTailTo(Right, 1);
    while (Right.PageDataOverflowed() && Right.NumberOfKeys() > 1) Right.MoveHeadTo(Page, 1);
    if (Page.PageDataOverflowed() || Right.PageDataOverflowed()) Corrupt();
}

// Puts Right between Page and its old neighbour: with 5 linked to 8 and a new page 12, the order
// becomes 5, 12, 8. The old neighbour is read first because the last line overwrites it.
void TIndexTree::LinkAfter(TPageRef& Page, TPageRef& Right)
{
    const std::uint32_t OldRight = Page->RightNumber();
    Right->SetLeftNumber(Page.Number());
    Right->SetRightNumber(OldRight);
    if (OldRight != 0) Fetch(OldRight)->SetLeftNumber(Right.Number());
    Page->SetRightNumber(Right.Number());
}

// Splits Page and carries on with each parent that overflows in turn. InsertKey has already made
// sure of the pages, so the file does not turn out full with a level half split.
void TIndexTree::SplitUpwards(TPageRef Page, const TPath& Path, int Level)
{
    for (;;) {
        // Must be read before SplitPage, which takes the root type away.
        const bool WasRoot = Page->IsRoot();
        TPageRef Right = AllocatePage();
        SplitPage(*Page, *Right);
        LinkAfter(Page, Right);
        // The tree grows by one level here: the new root has two entries, the halves of the old
        // one, and the slot then points to it.
        if (WasRoot) {
            TPageRef Root = AllocatePage();
            Root->SetPageType(ptRootInterior);
            Root->InsertKey(Page->GetKey(1), Page.Number(), Page->TotalLowerKeyCount(), 0);
            Root->InsertKey(Right->GetKey(1), Right.Number(), Right->TotalLowerKeyCount(), 1);
            FStore.SetRootPage(FSlot, Root.Number());
            return;
        }
        if (Level == 0) Corrupt();  // a page below the root always has a parent step
        const TStep& Step = Path.Steps[Level - 1];
        TPageRef Parent = Fetch(Step.Page);
        // The parent's entry still counts the keys that moved to Right. Setting it anew and adding
        // Right with its own count keeps the sum, say 40 as 20 and 20, so the levels above need no
        // change.
        Parent->SetLowerKeyCount(Step.Entry, Page->TotalLowerKeyCount());
        Parent->InsertKey(Right->GetKey(1), Right.Number(), Right->TotalLowerKeyCount(), Step.Entry);
        if (!Parent->PageDataOverflowed()) return;
        Page = std::move(Parent);
        --Level;
    }
}

}  // namespace cairn
