// The order-free summary of (key, record) entries that lets the table check
// compare a tree with the records without a lookup per record.

#include <gtest/gtest.h>

#include "db/engine/index/KeyFingerprint.h"

#include <utility>
#include <vector>

namespace cairn::testing {
namespace {

using TEntries = std::vector<std::pair<std::vector<std::uint8_t>, std::uint32_t>>;

TKeyFingerprint Of(const TEntries& Entries)
{
    TKeyFingerprint Fingerprint;
    for (const auto& [Key, Record] : Entries) Fingerprint.Add(Key.data(), Key.size(), Record);
    return Fingerprint;
}

TEST(KeyFingerprintTest, DependsOnWhichEntriesThereAreNotOnTheirOrder)
{
    const std::vector<std::uint8_t> A{1, 0, 0, 0, 42}, B{1, 0, 0, 0, 43};
    const TEntries Both{{A, 42}, {B, 43}};
    EXPECT_TRUE(Of(Both) == Of({{B, 43}, {A, 42}}));
    const TEntries Differing[] = {
        {{A, 43}, {B, 42}},             // records swapped between keys
        {{A, 42}},                      // one missing
        {{A, 42}, {B, 43}, {B, 43}},    // one twice
        {{A, 42}, {A, 42}},             // same count, one entry in place of another
        {{A, 42}, {{1, 0, 0, 0}, 43}},  // a shorter key
    };
    for (const TEntries& Other : Differing) EXPECT_FALSE(Of(Both) == Of(Other)) << Other.size();
}

}  // namespace
}  // namespace cairn::testing
