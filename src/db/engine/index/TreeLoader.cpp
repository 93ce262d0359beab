#include "db/engine/index/TreeLoader.h"

#include <cstring>

#include "db/engine/core/ErrorCodes.h"

namespace cairn {

TTreeLoader::TTreeLoader(TIndexTree Tree)
    : FTree(std::move(Tree)), FOrdered(FTree.Store().RootPage(FTree.Slot()) == 0), FLastKey(FTree.Format().KeySize)
{
    // References to levels stay valid while a completed page's entry goes
    // up, which may add a level.
    FLevels.reserve(MaxTreeLevels);
}

int TTreeLoader::CompareWithLast(const std::uint8_t* Key) const
{
    return FEmpty ? 1 : CompareKeys(FTree.Format(), Key, FLastKey.data());
}

void TTreeLoader::Add(const std::uint8_t* Key, std::uint32_t RecordNumber)
{
    if (!FOrdered) return FTree.InsertKey(Key, RecordNumber);
    const int Compared = CompareWithLast(Key);
    if (Compared == 0) FTree.Store().RaiseError(CAIRN_KEYVIOL, FTree.IndexName());
    if (Compared < 0) {
        Finish();
        return FTree.InsertKey(Key, RecordNumber);
    }
    AddEntry(0, Key, RecordNumber, 1);
    std::memcpy(FLastKey.data(), Key, FLastKey.size());
    FEmpty = false;
}

bool TTreeLoader::Contains(const std::uint8_t* Key)
{
    if (FOrdered) {
        const int Compared = CompareWithLast(Key);
        if (Compared >= 0) return Compared == 0;
        // Only a complete tree can be searched.
        Finish();
    }
    return FTree.KeyExists(Key);
}

TPageRef TTreeLoader::NewPage(std::size_t Level)
{
    TPageRef Page = FTree.AllocatePage();
    Page->SetPageType(Level == 0 ? ptLeaf : ptInterior);
    return Page;
}

void TTreeLoader::AddToParent(std::size_t Level, const TPageRef& Page)
{
    AddEntry(Level + 1, Page->GetKey(1), Page.Number(), Page->TotalLowerKeyCount());
}

void TTreeLoader::AddEntry(std::size_t Level, const std::uint8_t* Key, std::uint32_t Number, std::uint32_t Count)
{
    if (Level == FLevels.size()) {
        if (Level == MaxTreeLevels) FTree.Store().RaiseError(CAIRN_INDEXCORRUPT);
        FLevels.push_back({{}, NewPage(Level)});
    }
    TLevel& At = FLevels[Level];
    // Packed sizes vary, so whether an entry fits shows once it is in.
    const int Entry = At.Current->InsertKey(Key, Number, Count, At.Current->NumberOfKeys());
    if (!At.Current->PageDataOverflowed()) return;
    At.Current->DeleteKey(Entry);
    TPageRef Next = NewPage(Level);
    Next->SetLeftNumber(At.Current.Number());
    At.Current->SetRightNumber(Next.Number());
    if (At.Previous) AddToParent(Level, At.Previous);
    At.Previous = std::move(At.Current);
    At.Current = std::move(Next);
    At.Current->InsertKey(Key, Number, Count, 0);
}

void TTreeLoader::ShareWithLast(TLevel& Level) const
{
    // The neighbour keeps the larger half, as a redistribution after a
    // delete leaves it.
    TPage& Last = *Level.Current;
    TPage& Before = *Level.Previous;
    if (Last.NumberOfKeys() >= Last.MaximumKeys() / 2) return;
    const int Total = Before.NumberOfKeys() + Last.NumberOfKeys();
    Before.MoveTailTo(Last, Before.NumberOfKeys() - (Total + 1) / 2);
}

void TTreeLoader::Finish()
{
    if (!FOrdered) return;
    FOrdered = false;
    for (std::size_t Level = 0; Level < FLevels.size(); ++Level) {
        TLevel& At = FLevels[Level];
        if (!At.Previous) {
            // A level of one page is the top one: pages go up only in pairs.
            At.Current->SetPageType(Level == 0 ? ptRootLeaf : ptRootInterior);
            FTree.Store().SetRootPage(FTree.Slot(), At.Current.Number());
            break;
        }
        if (Level > 0) ShareWithLast(At);
        AddToParent(Level, At.Previous);
        AddToParent(Level, At.Current);
    }
    FLevels.clear();
}

}  // namespace cairn
