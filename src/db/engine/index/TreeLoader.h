#pragma once
// Fills an empty index tree from keys that arrive in ascending order, the
// way a rebuild from the records usually sees them (a table's RecordIDs
// grow with its slots): leaves are filled one after the other, and each
// level above is filled from the first keys and counts of the pages below
// as they are completed. No key is searched for and no page splits, so a
// key costs one comparison with the previous one and one copy.
//
// The result is the tree the insert and delete operations of TIndexTree
// work on: page types, links, first keys, subtree counts and packed sizes
// as they keep them. Leaves are filled up; each level's last interior page
// below the root holds at least half of what a page can, as the deletes
// keep them, by sharing entries with its left neighbour.
//
// A key that does not follow the previous one ends the ordered fill: the
// levels built so far are completed into a tree and that key and every
// later one go through TIndexTree::InsertKey. A key equal to the previous
// one raises 9729 with nothing changed, as the insert does.
//
// Memory: two pinned pages per level. Pages come from the tree's page
// allocation (the free chain first), so the store's cache bounds the rest.

#include <cstdint>
#include <vector>

#include "db/engine/index/IndexTree.h"

namespace cairn {

class TTreeLoader {
public:
    // Tree may hold keys already; then every key is inserted one by one.
    explicit TTreeLoader(TIndexTree Tree);

    void Add(const std::uint8_t* Key, std::uint32_t RecordNumber);
    // Whether Key is in the tree already: what Add would raise 9729 for.
    bool Contains(const std::uint8_t* Key);
    // Completes the tree and sets its root; call once after the last Add
    // (the pages of an unfinished load are in no tree).
    void Finish();

private:
    // The open pages of one level: Current takes the entries, Previous is
    // the full page before it, whose parent entry waits until it is known
    // whether the last page must take some of its entries.
    struct TLevel {
        TPageRef Previous;
        TPageRef Current;
    };

    // Key against the last key added: < 0 before it, > 0 after it or none yet.
    int CompareWithLast(const std::uint8_t* Key) const;
    void AddEntry(std::size_t Level, const std::uint8_t* Key, std::uint32_t Number, std::uint32_t Count);
    TPageRef NewPage(std::size_t Level);
    void AddToParent(std::size_t Level, const TPageRef& Page);
    void ShareWithLast(TLevel& Level) const;

    TIndexTree FTree;
    bool FOrdered;
    bool FEmpty = true;
    std::vector<std::uint8_t> FLastKey;
    std::vector<TLevel> FLevels;  // leaves first
};

}  // namespace cairn
