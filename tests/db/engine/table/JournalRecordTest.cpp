// The journal's records as bytes on the disk: a record comes back as it was
// written, and one that a crash cut short or that holds other bytes never
// decodes (no crash, no image taken from it).
#include "db/engine/table/JournalRecord.h"

#include <gtest/gtest.h>

namespace cairn::testing {
namespace {

TJournalRecord SampleRecord()
{
    TJournalRecord record;
    record.Salt = 0x0123456789ABCDEFull;
    record.Index = 2;
    record.Flags = JournalHeaderNotLast;
    record.Sizes = {{0, 512 + 128 * 9}, {1, 25088 + 4096 * 3}};
    record.Images = {{0, 0, std::vector<std::uint8_t>(512, 0x5A)}, {1, 25088 + 4096, std::vector<std::uint8_t>(4096, 7)}};
    return record;
}

std::optional<TJournalRecord> Decode(const std::vector<std::uint8_t>& Bytes)
{
    const std::span<const std::uint8_t> all(Bytes);
    if (Bytes.size() < JournalRecordHeaderSize)
        return std::nullopt;
    const std::optional<std::uint32_t> length =
        JournalPayloadLength(all.first(JournalRecordHeaderSize), static_cast<std::uint32_t>(Bytes.size()));
    if (!length || JournalRecordHeaderSize + *length > Bytes.size())
        return std::nullopt;
    return DecodeJournalRecord(all.first(JournalRecordHeaderSize), all.subspan(JournalRecordHeaderSize, *length));
}

TEST(JournalRecord, ComesBackAsWritten)
{
    const TJournalRecord record = SampleRecord();
    const std::optional<TJournalRecord> decoded = Decode(EncodeJournalRecord(record));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->Salt, record.Salt);
    EXPECT_EQ(decoded->Index, record.Index);
    EXPECT_EQ(decoded->Flags, record.Flags);
    ASSERT_EQ(decoded->Sizes.size(), 2u);
    EXPECT_EQ(decoded->Sizes[1].Size, record.Sizes[1].Size);
    ASSERT_EQ(decoded->Images.size(), 2u);
    EXPECT_EQ(decoded->Images[1].Offset, record.Images[1].Offset);
    EXPECT_EQ(decoded->Images[1].Bytes, record.Images[1].Bytes);
    // A change with no image still carries the sizes it cuts back to.
    TJournalRecord sizesOnly;
    sizesOnly.Sizes = {{0, 640}};
    ASSERT_TRUE(Decode(EncodeJournalRecord(sizesOnly)).has_value());
}

TEST(JournalRecord, ACutOrChangedRecordNeverDecodes)
{
    const std::vector<std::uint8_t> bytes = EncodeJournalRecord(SampleRecord());
    struct Case {
        const char* What;
        std::size_t At;  // byte changed, or the length kept
        bool Cut;
    };
    const Case cases[] = {
        {"zeroed magic (a cleared journal)", 0, false},
        {"length", 5, false},
        {"salt", 9, false},
        {"index", 16, false},
        {"checksum", 21, false},
        {"an image's offset", JournalRecordHeaderSize + 2 + 9 * 2 + 4 + 3, false},
        {"the last image byte", bytes.size() - 1, false},
        {"torn after the header", JournalRecordHeaderSize, true},
        {"torn in the last image", bytes.size() - 100, true},
        {"torn in the header", 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<std::uint8_t> damaged = bytes;
        if (c.Cut)
            damaged.resize(c.At);
        else
            damaged[c.At] ^= 0x40;
        EXPECT_FALSE(Decode(damaged).has_value());
        // A torn write leaves the old bytes behind the new ones: the record
        // must not decode with them either.
        if (c.Cut) {
            damaged.resize(bytes.size(), 0xEE);
            EXPECT_FALSE(Decode(damaged).has_value());
        }
    }
}

}  // namespace
}  // namespace cairn::testing
