// Long random sequences of writes, rewrites, emptyings and deletes against a
// model of the values: after every step each value reads back as the model
// has it, and the file check finds every block either in exactly one value or
// on the free chain.

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "BlobFixture.h"
#include "db/engine/blob/BlobCheck.h"

namespace cairn::test {
namespace {

class BlobModelTest : public BlobFileTest, public ::testing::WithParamInterface<std::uint8_t> {};

struct TModelValue {
    TBlobReference Reference;
    std::vector<std::uint8_t> Bytes;
};

TEST_P(BlobModelTest, RandomChangesKeepValuesAndBlocksAccountedFor)
{
    const std::uint8_t compression = GetParam();
    auto file = Create(64);  // 46 data bytes a block: long chains
    std::mt19937 random(1234 + compression);
    std::map<std::int32_t, TModelValue> records;
    std::int32_t signature = 0;
    for (int step = 0; step < 300; ++step) {
        const std::int32_t record = static_cast<std::int32_t>(random() % 12) + 1;
        const unsigned action = random() % 10;
        TModelValue& model = records[record];
        if (action == 0) {
            ASSERT_TRUE(FreeBlobValue(*file, &Cursor, model.Reference));
            records.erase(record);
        } else {
            // Mostly short values, now and then one of many blocks, or none.
            const std::size_t size = action == 1 ? 0 : random() % (action == 2 ? 2000 : 200);
            model.Bytes = Pattern(size, static_cast<std::uint8_t>(random()));
            ASSERT_TRUE(WriteBlobValue(*file, &Cursor, model.Reference, model.Bytes, ++signature, compression));
        }
        Flush(*file);
        std::vector<TBlobFieldReference> references;
        for (const auto& [number, value] : records) {
            ASSERT_EQ(Read(*file, value.Reference, compression), value.Bytes) << "step " << step;
            references.push_back({number, "Data", value.Reference});
        }
        ASSERT_EQ(CheckBlobFile(*file, references), std::vector<std::string>{}) << "step " << step;
    }
    EXPECT_LT(file->IOBlocksUsed(), 12 * (2000 / 46 + 2)) << "freed blocks were used again";
}

INSTANTIATE_TEST_SUITE_P(Compression, BlobModelTest, ::testing::Values(0, 6));

}  // namespace
}  // namespace cairn::test
