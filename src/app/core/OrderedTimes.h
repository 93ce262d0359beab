#pragma once
// A multiset of round-trip times that answers "the time at rank i" in
// O(log n): the sliding window's median and percentiles come from it without
// a copy or a selection over the whole window.
//
// Equal times are told apart by a tag the caller gives each one (a running
// number), so removing one time removes exactly the entry that was added.
// Invariant: every entry is a (time, tag) pair inserted and not yet erased;
// ranks count from 0 at the smallest time.
//
// Not thread-safe.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

namespace harrowmark::app {

class TOrderedTimes {
public:
    void Insert(double Time, std::uint64_t Tag) { FTree.insert({Time, Tag}); }
    void Erase(double Time, std::uint64_t Tag) { FTree.erase(TEntry{Time, Tag}); }
    void Clear() { FTree.clear(); }
    std::size_t Size() const { return FTree.size(); }
    // Rank below Size().
    double AtRank(std::size_t Rank) const { return FTree.find_by_order(Rank)->first; }
    // Both need at least one time.
    double Smallest() const { return FTree.begin()->first; }
    double Largest() const { return std::prev(FTree.end())->first; }

private:
    using TEntry = std::pair<double, std::uint64_t>;
    __gnu_pbds::tree<TEntry, __gnu_pbds::null_type, std::less<TEntry>, __gnu_pbds::rb_tree_tag,
                     __gnu_pbds::tree_order_statistics_node_update>
        FTree;
};

}  // namespace harrowmark::app
