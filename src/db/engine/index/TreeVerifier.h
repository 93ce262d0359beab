#pragma once
// Read-only integrity checks of index trees and of the free-page chain, for
// tests and the table checker. Every finding is one line of text; nothing is
// raised for damaged pages (a page that cannot be read is itself a finding).

#include <cstdint>
#include <string>
#include <vector>

#include "db/engine/core/DataBitmap.h"
#include "db/engine/index/KeyFingerprint.h"
#include "db/engine/index/KeyFormat.h"
#include "db/engine/index/IndexTree.h"

namespace cairn {

struct TTreeReport {
    std::vector<std::string> Findings;
    TDataBitmap Pages;  // pages the tree uses, by number (a bit per page of the file)
    std::uint32_t KeyCount = 0;
    TKeyFingerprint Entries;  // every leaf entry: key and record number
    int Levels = 0;
};

// Walks the tree of a slot level by level: page types, non-empty pages, key
// order within and across pages, left/right links, first keys and subtree
// counts in parents, packed sizes within the page, every page used once.
TTreeReport VerifyTree(TPageStore& Store, std::size_t Slot, const TKeyFormat& Format, const std::string& IndexName);

// The free chain: pages in range, empty, used by no tree, each on it once;
// and every page of the file either in a tree or on the chain.
std::vector<std::string> VerifyFreeChain(TPageStore& Store, const TDataBitmap& UsedPages);

}  // namespace cairn
