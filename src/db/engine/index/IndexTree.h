#pragma once
// One B+-tree of an index file: search, insert and delete of keys with page
// splits, interior merges and redistribution, empty-leaf release, root growth
// and collapse, the shared free-page chain and exact subtree key counts.
//
// Shape: the root (page type 3 while it is a leaf, else 0) is the store's
// root entry for the slot, 0 for an empty tree; below it interior pages
// (type 1) and leaves (type 2), each level chained left to right. Interior
// entry i holds the first key of child i, the child's page number and (unless
// NoKeyStatistics) the number of keys in the child's subtree.
//
// Errors: 9729 when a key to insert already exists (raised before anything
// changes), 8965 for every inconsistency met in the pages (bad or empty root,
// empty page, more than 64 levels, missing neighbour, a key to delete that
// does not exist, a split that does not fit, a free chain that points into
// use), 9479 when the file cannot grow. A tree operation that raises 8965 may
// leave the tree partly changed: the table must then be repaired.
//
// Not thread-safe; callers hold the table's write lock while changing a tree.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/engine/index/KeyFormat.h"
#include "db/engine/index/PageStore.h"

namespace cairn {

inline constexpr int MaxTreeLevels = 64;

struct TTreeEntry {
    std::vector<std::uint8_t> Key;
    std::uint32_t RecordNumber = 0;
};

// A copy of one leaf: its keys and record slots in order, and the 0-based
// position of its first key in the whole tree.
struct TTreeLeaf {
    std::uint32_t First = 0;
    std::uint16_t KeySize = 0;
    std::vector<std::uint8_t> Keys;
    std::vector<std::uint32_t> RecordNumbers;

    std::uint32_t Count() const { return static_cast<std::uint32_t>(RecordNumbers.size()); }
    bool Holds(std::uint32_t Position) const { return Position >= First && Position - First < Count(); }
    const std::uint8_t* Key(std::uint32_t Position) const { return Keys.data() + (Position - First) * KeySize; }
    std::uint32_t RecordNumber(std::uint32_t Position) const { return RecordNumbers[Position - First]; }
    void Clear()
    {
        First = 0;
        Keys.clear();
        RecordNumbers.clear();
    }
};

class TIndexTree {
public:
    // IndexName names the index in 9729 ("Primary" for slot 0).
    TIndexTree(TPageStore& Store, std::size_t Slot, TKeyFormat Format, std::string IndexName);

    const TKeyFormat& Format() const { return FFormat; }
    TPageStore& Store() const { return FStore; }
    std::size_t Slot() const { return FSlot; }
    const std::string& IndexName() const { return FIndexName; }
    void InsertKey(const std::uint8_t* Key, std::uint32_t RecordNumber);
    void DeleteKey(const std::uint8_t* Key);
    // Deletes OldKey (which must exist) and inserts NewKey.
    void UpdateKey(const std::uint8_t* OldKey, const std::uint8_t* NewKey, std::uint32_t RecordNumber);
    bool KeyExists(const std::uint8_t* Key);
    // The record slot stored with Key, if the key exists.
    std::optional<std::uint32_t> FindRecord(const std::uint8_t* Key);
    // Number of keys before the first key not less than Key (from the counts).
    std::uint32_t KeyPosition(const std::uint8_t* Key);
    // The key at a 0-based position in key order, found through the subtree
    // counts (the cursor's record positions); none beyond the last key.
    // Needs key statistics.
    std::optional<TTreeEntry> EntryAt(std::uint32_t Position);
    // Copies the leaf holding the key at Position into Leaf; false (Leaf
    // empty) beyond the last key. Needs key statistics.
    bool LeafAt(std::uint32_t Position, TTreeLeaf& Leaf);
    // Number of keys: the root's total with key statistics, else counted.
    std::uint32_t KeyCount();
    // Calls Visit for every key in order until it returns false.
    void Scan(const std::function<bool(const std::uint8_t* Key, std::uint32_t RecordNumber)>& Visit);

    // Page allocation through the shared free chain.
    TPageRef AllocatePage();
    void ReleasePage(TPageRef& Page);

private:
    struct TStep {
        std::uint32_t Page = 0;
        int Entry = 0;
    };
    struct TPath {
        TStep Steps[MaxTreeLevels];
        int Depth = 0;  // interior levels above the leaf
    };
    struct TLeafHit {
        TPageRef Leaf;
        int Entry = 0;
        bool Equal = false;
    };

    [[noreturn]] void Corrupt() const;
    TPageRef Fetch(std::uint32_t Number) const;
    TLeafHit Descend(const std::uint8_t* Key, TPath& Path) const;
    // The leaf holding the key at Position (then the position within it),
    // or an empty ref beyond the last key.
    TPageRef DescendTo(std::uint32_t& Position) const;
    // The next page on the free chain after Page, which must be free (8965).
    std::uint32_t NextFreePageAfter(const TPageRef& Page) const;
    // Raises 9479 unless the free chain and the file can give the pages a
    // split of the overflowing leaf at the end of Path needs.
    void EnsurePagesForSplit(const TPath& Path);
    void PropagateFirstKey(const TPath& Path, int Level, const std::uint8_t* Key);
    void SplitUpwards(TPageRef Page, const TPath& Path, int Level);
    void SplitPage(TPage& Page, TPage& Right);
    void LinkAfter(TPageRef& Page, TPageRef& Right);
    void Unlink(TPageRef& Page);
    void DeleteEntry(const TPath& Path, int Level);
    void CollapseRoot(TPageRef Root);
    void Rebalance(TPageRef Page, const TPath& Path, int Level);

    TPageStore& FStore;
    std::size_t FSlot;
    TKeyFormat FFormat;
    std::string FIndexName;
};

}  // namespace cairn
