// Deleting keys: empty leaves are released, interior pages below half full
// are merged with or share entries with a neighbour under the same parent,
// and a root interior page left with one entry gives way to its child.

#include "db/engine/core/ErrorCodes.h"
#include "db/engine/index/IndexTree.h"

namespace cairn {

void TIndexTree::DeleteKey(const std::uint8_t* Key)
{
    if (FStore.RootPage(FSlot) == 0) Corrupt();
    TPath Path;
    TLeafHit Hit = Descend(Key, Path);
    if (!Hit.Equal) Corrupt();
    for (int l = 0; l < Path.Depth; ++l) Fetch(Path.Steps[l].Page)->DecLowerKeyCount(Path.Steps[l].Entry);
    TPageRef Leaf = std::move(Hit.Leaf);
    Leaf->DeleteKey(Hit.Entry);
    if (Leaf->NumberOfKeys() > 0) {
        if (Hit.Entry == 1) PropagateFirstKey(Path, Path.Depth, Leaf->GetKey(1));
        return;
    }
    if (Path.Depth == 0) {
        ReleasePage(Leaf);
        FStore.SetRootPage(FSlot, 0);
        return;
    }
    Unlink(Leaf);
    ReleasePage(Leaf);
    Leaf.Reset();
    DeleteEntry(Path, Path.Depth - 1);
}

void TIndexTree::Unlink(TPageRef& Page)
{
    const std::uint32_t Left = Page->LeftNumber(), Right = Page->RightNumber();
    if (Left != 0) Fetch(Left)->SetRightNumber(Right);
    if (Right != 0) Fetch(Right)->SetLeftNumber(Left);
    Page->SetLeftNumber(0);
    Page->SetRightNumber(0);
}

void TIndexTree::DeleteEntry(const TPath& Path, int Level)
{
    const TStep Step = Path.Steps[Level];
    TPageRef Page = Fetch(Step.Page);
    Page->DeleteKey(Step.Entry);
    if (Level == 0) {
        CollapseRoot(std::move(Page));
        return;
    }
    if (Page->NumberOfKeys() > 0 && Step.Entry == 1) PropagateFirstKey(Path, Level, Page->GetKey(1));
    if (Page->NumberOfKeys() < Page->MaximumKeys() / 2) Rebalance(std::move(Page), Path, Level);
}

void TIndexTree::CollapseRoot(TPageRef Root)
{
    if (Root->NumberOfKeys() == 0) {
        ReleasePage(Root);
        FStore.SetRootPage(FSlot, 0);
        return;
    }
    // A child of an interior page with a single entry may itself hold a
    // single entry: keep collapsing so the root always branches.
    while (!Root->IsLeaf() && Root->NumberOfKeys() == 1) {
        TPageRef Child = Fetch(Root->GetRecordNumber(1));
        if (Child->NumberOfKeys() == 0) Corrupt();
        Child->SetPageType(Child->IsLeaf() ? ptRootLeaf : ptRootInterior);
        Child->SetLeftNumber(0);
        Child->SetRightNumber(0);
        FStore.SetRootPage(FSlot, Child.Number());
        ReleasePage(Root);
        Root = std::move(Child);
    }
}

void TIndexTree::Rebalance(TPageRef Page, const TPath& Path, int Level)
{
    const TStep Step = Path.Steps[Level - 1];
    TPageRef Parent = Fetch(Step.Page);
    if (Parent->NumberOfKeys() < 2) {
        // No neighbour under this parent: only an empty page must go.
        if (Page->NumberOfKeys() > 0) return;
        Unlink(Page);
        ReleasePage(Page);
        Page.Reset();
        Parent.Reset();
        DeleteEntry(Path, Level - 1);
        return;
    }
    const bool UseRight = Step.Entry == 1;
    const int NeighbourEntry = UseRight ? 2 : Step.Entry - 1;
    const std::uint32_t NeighbourNumber = Parent->GetRecordNumber(NeighbourEntry);
    if (NeighbourNumber != (UseRight ? Page->RightNumber() : Page->LeftNumber())) Corrupt();
    TPageRef Neighbour = Fetch(NeighbourNumber);
    if (Neighbour->PageType() != ptInterior || Neighbour->NumberOfKeys() == 0) Corrupt();
    const int Total = Page->NumberOfKeys() + Neighbour->NumberOfKeys();
    TPageRef& LeftPage = UseRight ? Page : Neighbour;
    TPageRef& RightPage = UseRight ? Neighbour : Page;
    const int LeftEntry = UseRight ? Step.Entry : NeighbourEntry;

    if (Total < Page->MaximumKeys()) {
        if (UseRight) {
            Page->MoveTailTo(*Neighbour, Page->NumberOfKeys());
            Neighbour->SetLeftNumber(Page->LeftNumber());
            if (Page->LeftNumber() != 0) Fetch(Page->LeftNumber())->SetRightNumber(NeighbourNumber);
            Parent->UpdateKey(Neighbour->GetKey(1), NeighbourEntry);
        } else {
            Page->MoveHeadTo(*Neighbour, Page->NumberOfKeys());
            Neighbour->SetRightNumber(Page->RightNumber());
            if (Page->RightNumber() != 0) Fetch(Page->RightNumber())->SetLeftNumber(NeighbourNumber);
        }
        Parent->SetLowerKeyCount(NeighbourEntry, Neighbour->TotalLowerKeyCount());
        Page->SetLeftNumber(0);
        Page->SetRightNumber(0);
        ReleasePage(Page);
        Page.Reset();
        Neighbour.Reset();
        Parent.Reset();
        DeleteEntry(Path, Level - 1);
        return;
    }
    // Redistribute: the neighbour keeps the larger half.
    const int NeighbourTarget = (Total + 1) / 2;
    const int Move = Neighbour->NumberOfKeys() - NeighbourTarget;
    if (UseRight) {
        if (Move > 0) Neighbour->MoveHeadTo(*Page, Move);
        if (Move < 0) Page->MoveTailTo(*Neighbour, -Move);
    } else {
        if (Move > 0) Neighbour->MoveTailTo(*Page, Move);
        if (Move < 0) Page->MoveHeadTo(*Neighbour, -Move);
    }
    // The page may have been left empty, its old first key still in the
    // parent: both pages' keys are set, and a new first key of the parent
    // goes up the path.
    Parent->UpdateKey(LeftPage->GetKey(1), LeftEntry);
    Parent->UpdateKey(RightPage->GetKey(1), LeftEntry + 1);
    if (LeftEntry == 1) PropagateFirstKey(Path, Level - 1, LeftPage->GetKey(1));
    Parent->SetLowerKeyCount(LeftEntry, LeftPage->TotalLowerKeyCount());
    Parent->SetLowerKeyCount(LeftEntry + 1, RightPage->TotalLowerKeyCount());
}

}  // namespace cairn
