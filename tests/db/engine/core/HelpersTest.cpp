// MD5, the bitmap and safe handles.
#include "db/engine/core/DataBitmap.h"
#include "db/engine/core/Md5.h"
#include "db/engine/core/Md5Lanes.h"
#include "db/engine/core/SafeObject.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace cairn {
namespace {

// Writes the high half of each byte first, so 0xd4 gives "d4" and the 16 bytes give 32 digits.
std::string Hex(const TMd5Digest& digest)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : digest) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

TEST(Md5, KnownDigestsAndPiecewiseInput)
{
    EXPECT_EQ(Hex(Md5(std::string_view(""))), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Hex(Md5(std::string_view("abc"))), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Hex(Md5(std::string_view("message digest"))), "f96b697d7cb7938d525a2f31aaf161d0");

    const std::string text(1000, 'q');
    // The pieces of 1, 998 and 1 bytes do not line up with MD5's 64-byte blocks. The second has to
    // complete a block begun by the first, run through whole blocks and leave 39 bytes over, to
    // which the last adds one.
    TMd5 md5;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    md5.Update({bytes, 1});
    md5.Update({bytes + 1, 998});
    md5.Update({bytes + 999, 1});
    EXPECT_EQ(md5.Final(), Md5(text));
    EXPECT_EQ(Hex(md5.Final()), "d41d8cd98f00b204e9800998ecf8427e");  // starts over after Final
}

// Every length across the one- and two-block paddings and the block
// boundaries, with every number of messages up to the lanes.
TEST(Md5, LanesGiveEachMessageItsOwnDigest)
{
    // Each lane gets its own 200 bytes, enough for the longest length tested, so a lane that read
    // its neighbour's message would give a wrong digest.
    std::vector<std::uint8_t> bytes(Md5LaneCount * 200);
    std::uint32_t seed = 1;
    // A fixed generator whose unsigned arithmetic wraps by definition, so the bytes are the same
    // in each run.
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    std::array<const std::uint8_t*, Md5LaneCount> messages{};
    for (std::size_t lane = 0; lane < Md5LaneCount; ++lane) messages[lane] = bytes.data() + lane * 200;
    // Padding needs at least 9 bytes, a marker and an 8-byte length: 55 bytes still fit one
    // 64-byte block, while 56 need a second.
    for (std::size_t length = 0; length <= 200; ++length) {
        for (std::size_t count = 1; count <= Md5LaneCount; ++count) {
            // Zeroed for each call, so the comparison below also shows that lanes from count on
            // are left untouched.
            std::array<TMd5Digest, Md5LaneCount> digests{};
            Md5Lanes(std::span(messages.data(), count), length, digests);
            for (std::size_t lane = 0; lane < Md5LaneCount; ++lane)
                ASSERT_EQ(digests[lane], lane < count ? Md5(std::span(messages[lane], length)) : TMd5Digest{})
                    << "length " << length << ", " << count << " messages, lane " << lane;
        }
    }
    const std::array<const std::uint8_t*, 1> abc{reinterpret_cast<const std::uint8_t*>("abc")};
    std::array<TMd5Digest, 1> digest{};
    Md5Lanes(abc, 3, digest);
    EXPECT_EQ(Hex(digest[0]), "900150983cd24fb0d6963f7d28e17f72");
}

// Set grows the bitmap to just past the bit, 130 giving size 131. Test and Clear accept any index
// beyond the size without growing it.
TEST(DataBitmap, GrowsOnSetAndReadsClearBeyondItsSize)
{
    TDataBitmap bitmap;
    EXPECT_FALSE(bitmap.Test(1000));
    bitmap.Clear(1000);  // beyond the size: nothing to do
    EXPECT_EQ(bitmap.Size(), 0u);
    bitmap.Set(130);
    EXPECT_EQ(bitmap.Size(), 131u);
    EXPECT_TRUE(bitmap.Test(130));
    EXPECT_FALSE(bitmap.Test(129));
    EXPECT_EQ(bitmap.Count(), 1u);
}

// Going from 70 to 65 must really clear bits 65 to 69. If they merely fell outside the size,
// growing to 128 would bring them back into Count and FindNext.
TEST(DataBitmap, ShrinkingDropsBitsThatDoNotComeBack)
{
    TDataBitmap bitmap(70);
    bitmap.SetAll();
    EXPECT_EQ(bitmap.Count(), 70u);
    bitmap.Resize(65);
    EXPECT_EQ(bitmap.Count(), 65u);
    bitmap.Resize(128);
    EXPECT_EQ(bitmap.Count(), 65u);
    EXPECT_FALSE(bitmap.Test(66));
    EXPECT_EQ(bitmap.FindNext(65), std::nullopt);
}

// Both searches include the starting bit: from 64 each finds 64 itself. Beyond the end, FindNext
// finds nothing, while FindPrevious falls back to the last set bit, 299. Bits 63 and 64 sit on
// either side of a word boundary.
TEST(DataBitmap, FindsAcrossWords)
{
    TDataBitmap bitmap(300);
    for (const std::size_t bit : {0u, 63u, 64u, 200u, 299u})
        bitmap.Set(bit);
    const struct {
        std::size_t From;
        std::optional<std::size_t> Next, Previous;
    } cases[] = {
        {0, 0, 0},
        {1, 63, 0},
        {64, 64, 64},
        {65, 200, 64},
        {201, 299, 200},
        {299, 299, 299},
        {300, std::nullopt, 299},
        {5000, std::nullopt, 299},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.From);
        EXPECT_EQ(bitmap.FindNext(c.From), c.Next);
        EXPECT_EQ(bitmap.FindPrevious(c.From), c.Previous);
    }
    bitmap.Clear(0);
    // With bit 0 cleared the lowest set bit is 63, so nothing is left at or below 62.
    EXPECT_EQ(bitmap.FindPrevious(62), std::nullopt);
    EXPECT_EQ(TDataBitmap().FindPrevious(0), std::nullopt);
}

// Bits missing from the shorter bitmap count as clear: {3, 5} and {5, 90} share {5}, and together
// they make {3, 5, 90}.
TEST(DataBitmap, AndOrTakeTheLargerSize)
{
    TDataBitmap a(10), b(100);
    a.Set(3);
    a.Set(5);
    b.Set(5);
    b.Set(90);
    TDataBitmap both = a;
    both.AndWith(b);
    EXPECT_EQ(both.Size(), 100u);
    EXPECT_EQ(both.Count(), 1u);
    EXPECT_TRUE(both.Test(5));
    a.OrWith(b);
    EXPECT_EQ(a.Count(), 3u);
    EXPECT_TRUE(a.Test(90));
    // An empty operand therefore clears every bit.
    b.AndWith(TDataBitmap());
    EXPECT_FALSE(b.Any());
}

struct TCursorLike : TSafeObject {
    int Value = 1;
};
// A second handle type, so that a live handle can be asked for as the wrong type.
struct TOtherHandle : TSafeObject {};

// IsValid asks whether the object is alive, and FromHandle also whether it is of the requested
// type, giving null if either fails.
TEST(SafeObject, FreedAndForeignHandlesAreRecognised)
{
    auto cursor = std::make_unique<TCursorLike>();
    TSafeObject* handle = cursor.get();
    EXPECT_TRUE(TSafeObject::IsValid(handle));
    EXPECT_EQ(TSafeObject::FromHandle<TCursorLike>(handle), cursor.get());
    EXPECT_EQ(TSafeObject::FromHandle<TOtherHandle>(handle), nullptr);

    // Made while the original is alive and checked after it is gone: copying must register the new
    // object, and freeing the original must not remove that entry.
    const TCursorLike copy = *cursor;  // a copy is an object of its own
    cursor.reset();
    // The freed handle is handed on on purpose, as a caller's stale handle
    // is: IsValid looks its value up among the live objects and never reads
    // through it, and FromHandle casts only what IsValid found live. GCC
    // cannot see that and reports a use after the delete, falsely.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    EXPECT_FALSE(TSafeObject::IsValid(handle));  // must not read the freed memory
    EXPECT_EQ(TSafeObject::FromHandle<TCursorLike>(handle), nullptr);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    EXPECT_TRUE(TSafeObject::IsValid(&copy));
    EXPECT_FALSE(TSafeObject::IsValid(nullptr));
}

}  // namespace
}  // namespace cairn
