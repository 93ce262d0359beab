/*
 * Reads an index tree from the root down, one level at a time, and the free-page chain from its
 * head, and records what does not fit as lines of text. While a level is read, the entries of its
 * interior pages become the expected pages of the next level, with the first key and count the
 * parent holds, so a page is checked against both its parent and its neighbours. VerifyFreeChain
 * takes the pages the trees use as a bitmap, so the tree walks have to run first and their bitmaps
 * have to cover all trees of the file.
 */
#include "db/engine/index/TreeVerifier.h"

#include <algorithm>
#include <exception>

namespace cairn {

namespace {

// What a parent entry claims about the page it points to. The root has no parent: its Key stays
// empty, its Count 0, and neither is compared.
struct TExpected {
    std::uint32_t Page = 0;
    std::vector<std::uint8_t> Key;  // first key the parent holds for it
    std::uint32_t Count = 0;        // subtree count the parent holds for it
};

std::string PageText(std::uint32_t Number, const std::string& IndexName)
{
    return "index page " + std::to_string(Number) + " of index " + IndexName;
}

class TTreeWalk {
public:
    TTreeWalk(TPageStore& Store, const TKeyFormat& Format, const std::string& IndexName, TTreeReport& Report)
        : FStore(Store), FFormat(Format), FName(IndexName), FReport(Report)
    {
    }

    // Checks one level; returns the expected pages of the next one.
    std::vector<TExpected> Level(const std::vector<TExpected>& Pages, int Depth, bool& Stop)
    {
        // Children are collected in key order, so the neighbours of a child are the entries beside
        // it, even where one parent ends and the next begins.
        std::vector<TExpected> Next;
        // Carries the last key of one page to the next; without it a wrong order across a page
        // border would go unseen.
        std::vector<std::uint8_t> PreviousLast;
        int LeafPages = 0;
        for (std::size_t i = 0; i < Pages.size() && !Stop; ++i) {
            const TExpected& Expected = Pages[i];
            // A page beyond the file is not marked: reading it fails below.
            const bool InFile = Expected.Page >= 1 && Expected.Page <= FStore.PageCount();
            // A marked page was reached before, through a second parent entry or a loop of
            // pointers. Stopping keeps a loop from being followed again.
            if (InFile && FReport.Pages.Test(Expected.Page)) {
                Find("Index page " + std::to_string(Expected.Page) + " is used twice in index " + FName);
                Stop = true;
                break;
            }
            if (InFile) FReport.Pages.Set(Expected.Page);
            TPageRef Page;
            try {
                Page = FStore.FetchPage(Expected.Page, FFormat);
            } catch (const std::exception&) {
                Find("Cannot read " + PageText(Expected.Page, FName));
                Stop = true;
                break;
            }
            // The links run through the whole level, with 0 at both ends: for pages 5, 9, 7 in key
            // order, page 9 must link to 5 and 7, and page 7 to 9 and 0.
            const std::uint32_t Left = i == 0 ? 0 : Pages[i - 1].Page;
            const std::uint32_t Right = i + 1 == Pages.size() ? 0 : Pages[i + 1].Page;
            CheckPage(*Page, Expected, Depth, Left, Right, PreviousLast);
            LeafPages += Page->IsLeaf() ? 1 : 0;
            if (!Page->IsLeaf()) {
                for (int e = 1; e <= Page->NumberOfKeys(); ++e)
                    Next.push_back({Page->GetRecordNumber(e),
                                    std::vector<std::uint8_t>(Page->GetKey(e), Page->GetKey(e) + FFormat.KeySize),
                                    Page->GetLowerKeyCount(e)});
            } else {
                // Interior entries only repeat first keys from below, so counting them as well
                // would count keys twice.
                FReport.KeyCount += static_cast<std::uint32_t>(Page->NumberOfKeys());
                for (int e = 1; e <= Page->NumberOfKeys(); ++e)
                    FReport.Entries.Add(Page->GetKey(e), FFormat.KeySize, Page->GetRecordNumber(e));
            }
        }
        if (LeafPages != 0 && !Next.empty()) Find("Leaf and interior pages mixed on one level of index " + FName);
        return Next;
    }

private:
    void Find(std::string Text) { FReport.Findings.push_back(std::move(Text)); }

    // PreviousLast comes in as the last key of the page to the left, empty for the first page, and
    // leaves as this page's last key. An empty page does not change it, so the page after is still
    // compared with the last key seen.
    void CheckPage(const TPage& Page, const TExpected& Expected, int Depth, std::uint32_t Left, std::uint32_t Right,
                   std::vector<std::uint8_t>& PreviousLast)
    {
        const std::string Where = PageText(Expected.Page, FName);
        const std::uint8_t Type = Page.PageType();
        const bool TypeFits = Depth == 0 ? (Type == ptRootInterior || Type == ptRootLeaf)
                                         : (Type == ptInterior || Type == ptLeaf);
        if (!TypeFits) Find("Invalid page type " + std::to_string(Type) + " of " + Where);
        if (Page.NumberOfKeys() == 0) {
            Find("Empty " + Where);
            return;
        }
        if (Page.LeftNumber() != Left || Page.RightNumber() != Right) Find("Invalid page links of " + Where);
        if (Page.PageDataOverflowed()) Find("Invalid compressed size of " + Where);
        if (Depth > 0) {
            if (CompareKeys(FFormat, Page.GetKey(1), Expected.Key.data()) != 0)
                Find("First key of " + Where + " differs from its parent entry");
            if (!FFormat.NoKeyStatistics && Page.TotalLowerKeyCount() != Expected.Count)
                Find("Invalid subtree key count for " + Where);
        }
        // Keys must rise strictly: a page that begins with the key its left neighbour ended on is
        // reported at entry 1. The first break ends the loop, so a page gives at most one finding
        // on order.
        for (int e = 1; e <= Page.NumberOfKeys(); ++e) {
            const std::uint8_t* Previous = e == 1 ? (PreviousLast.empty() ? nullptr : PreviousLast.data())
                                                  : Page.GetKey(e - 1);
            if (Previous && CompareKeys(FFormat, Previous, Page.GetKey(e)) >= 0) {
                Find("Invalid key order at entry " + std::to_string(e) + " of " + Where);
                break;
            }
        }
        const std::uint8_t* Last = Page.GetKey(Page.NumberOfKeys());
        PreviousLast.assign(Last, Last + FFormat.KeySize);
    }

    TPageStore& FStore;
    const TKeyFormat& FFormat;
    const std::string& FName;
    TTreeReport& FReport;
};

}  // namespace

TTreeReport VerifyTree(TPageStore& Store, std::size_t Slot, const TKeyFormat& Format, const std::string& IndexName)
{
    TTreeReport Report;
    // Pages are numbered from 1, so bit 0 stays unused and the highest number needs one bit more
    // than the page count.
    Report.Pages.Resize(static_cast<std::size_t>(Store.PageCount()) + 1);
    const std::uint32_t Root = Store.RootPage(Slot);
    if (Root == 0) return Report;
    if (Root > Store.PageCount()) {
        Report.Findings.push_back("Invalid root page pointer for index " + IndexName);
        return Report;
    }
    TTreeWalk Walk(Store, Format, IndexName, Report);
    std::vector<TExpected> Level{{Root, {}, 0}};
    bool Stop = false;
    while (!Level.empty() && !Stop) {
        if (Report.Levels == MaxTreeLevels) {
            Report.Findings.push_back("More than 64 levels in index " + IndexName);
            break;
        }
        // Levels is the number of levels done and so also the depth of the next one, 0 for the
        // root.
        Level = Walk.Level(Level, Report.Levels, Stop);
        ++Report.Levels;
    }
    return Report;
}

std::vector<std::string> VerifyFreeChain(TPageStore& Store, const TDataBitmap& UsedPages)
{
    std::vector<std::string> Findings;
    TDataBitmap Free(static_cast<std::size_t>(Store.PageCount()) + 1);
    const TKeyFormat Any = TKeyFormat::Plain(1, true, kcNone);
    for (std::uint32_t Number = Store.NextFreePage(); Number != 0;) {
        const std::string Where = "Free index page " + std::to_string(Number);
        if (Number > Store.PageCount()) {
            // With nothing marked yet, the bad number came from the head of the chain and not from
            // the link of a free page.
            Findings.push_back(Free.Any() ? Where + " is beyond the file" : "Invalid free index page pointer");
            break;
        }
        // A repeated page means the chain runs in a circle, and this loop would not end without
        // the break.
        if (Free.Test(Number)) {
            Findings.push_back(Where + " is on the free page chain twice");
            break;
        }
        Free.Set(Number);
        if (UsedPages.Test(Number)) Findings.push_back(Where + " is in use by an index");
        TPageRef Page;
        try {
            Page = Store.FetchPage(Number, Any);
        } catch (const std::exception&) {
            Findings.push_back(Where + " cannot be read");
            break;
        }
        if (Page->NumberOfKeys() != 0) Findings.push_back(Where + " holds keys");
        Number = Page->RightNumber();
    }
    // Pages reached by neither walk: the first few by number, then how many
    // more, so that neither the findings nor the time grow with a page
    // count the header may have wrong.
    constexpr std::size_t ListedLimit = 16;
    TDataBitmap Reached = Free;
    for (auto Number = UsedPages.FindNext(1); Number && *Number <= Store.PageCount(); Number = UsedPages.FindNext(*Number + 1))
        Reached.Set(*Number);
    Reached.Clear(0);
    // The cap keeps the unsigned subtraction from wrapping. With 50 pages and 10 reached, 40 are
    // left: 16 are listed and the last line reports 24 more. Pages that a walk did not get to
    // because it stopped early count as unreached too.
    const std::uint64_t Unreached = Store.PageCount() - std::min<std::uint64_t>(Reached.Count(), Store.PageCount());
    std::uint64_t Listed = 0;
    // Needs no check against the page count: at least as many unmarked numbers as it looks for lie
    // within the file.
    for (std::uint32_t Number = 1; Listed < std::min<std::uint64_t>(Unreached, ListedLimit); ++Number) {
        if (Reached.Test(Number)) continue;
        Findings.push_back("Index page " + std::to_string(Number) + " is neither in use nor on the free page chain");
        ++Listed;
    }
    if (Unreached > Listed)
        Findings.push_back(std::to_string(Unreached - Listed) +
                           " more index pages are neither in use nor on the free page chain");
    return Findings;
}

}  // namespace cairn
