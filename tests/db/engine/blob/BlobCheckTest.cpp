// The BLOB file check that cairn-check runs: references taken from records,
// and one finding per damaged chain, free chain or lost block.

#include <gtest/gtest.h>

#include "BlobFixture.h"
#include "db/engine/blob/BlobCheck.h"
#include "db/engine/data/DataTypes.h"

namespace cairn::test {
namespace {

// Damages chosen fields of small BLOB files on disk and compares the whole list of messages
// returned, so both the wording and the order of the findings count. The fixture stores values,
// frees one and flushes before its file object goes; Patch then alters the bytes, and Check opens
// the file afresh to see them. The references handed to the check are written out by hand, while
// the first test shows how such a list is collected from a record.
TEST(BlobReferences, ComeFromTheBlobFieldsOfARecord)
{
    TFieldDefinition name, photo, notes;
    name.FieldName = "Name";
    name.DataType = TypeChar;
    name.Offset = 25;
    photo.FieldName = "Photo";
    photo.DataType = TypeBlob;
    photo.Offset = 40;
    notes.FieldName = "Notes";
    notes.DataType = TypeBlob;
    notes.Offset = 49;
    std::vector<std::uint8_t> record(64);
    // The block number starts one byte after the field's Offset and the signature four bytes
    // later: Photo at 40 is read from 41 and 45.
    PutI32(record.data() + 41, 7);  // Photo: block 7, signature 3
    PutI32(record.data() + 45, 3);  // Notes: no block, an empty value
    // A number in the character field, which must not be taken for a reference.
    PutI32(record.data() + 26, 99);

    const auto references = CollectBlobReferences({name, photo, notes}, record, 12);
    ASSERT_EQ(references.size(), 1u);
    EXPECT_EQ(references[0].RecordNumber, 12);
    EXPECT_EQ(references[0].FieldName, "Photo");
    EXPECT_EQ(references[0].Reference, (TBlobReference{7, 3}));
    notes.Offset = 60;  // its bytes would run past the record
    EXPECT_EQ(CollectBlobReferences({notes}, record, 1).size(), 0u);
}

class BlobCheckTest : public BlobFileTest {
protected:
    // Two values (blocks 1-3 and 4) and a free chain 5 -> 6, on disk.
    void SetUp() override
    {
        BlobFileTest::SetUp();
        auto file = Create();
        // A block holds 494 data bytes, so 1000 bytes are stored as 494, 494 and 12, and the 600
        // freed below as 494 and 106.
        Write(*file, Pattern(1000), 1);
        Write(*file, Pattern(10), 2);
        const TBlobReference gone = Write(*file, Pattern(600), 3);
        FreeBlobValue(*file, &Cursor, gone);
        Flush(*file);
    }

    std::vector<std::string> Check(bool complete = true)
    {
        const std::vector<TBlobFieldReference> references = {{1, "Photo", {1, 1}}, {2, "Photo", {4, 2}}};
        return CheckBlobFile(*Open(), references, complete);
    }
};

TEST_F(BlobCheckTest, SoundFileHasNoFindings)
{
    EXPECT_EQ(Check(), std::vector<std::string>{});
}

TEST_F(BlobCheckTest, EachDamageGivesItsFinding)
{
    struct Case {
        const char* what;
        std::int32_t block;  // 0: the file header
        std::size_t field;
        std::int32_t value;
        std::vector<std::string> findings;
    };
    const std::string one = " for field Photo in record 1";
    // With total length 900, block 2 should hold 406 bytes and block 3 none; they hold 494 and 12,
    // so both blocks and the sum are reported. With block 2 leading to 80, the walk ends after 988
    // of 1000 bytes and block 3 is never reached.
    const Case cases[] = {
        {"free chain loops", 6, 4, 5, {"BLOB block 5 is on the free BLOB block chain more than once"}},
        {"free chain leaves the file", 6, 4, 70, {"Invalid free BLOB block pointer in block 6"}},
        {"free chain into a value", 6, 4, 3, {"BLOB block 3 is on the free BLOB block chain but not free", "BLOB block 3" + one + " is also free"}},
        {"stale signature", 1, 10, 9, {"BLOB signature not correct" + one, "BLOB blocks 1 to 3 are neither used nor free"}},
        {"next leaves the file", 2, 4, 80, {"Invalid next BLOB block pointer in block 2" + one, "BLOB length not correct" + one, "BLOB block 3 is neither used nor free"}},
        {"previous link wrong", 3, 0, 1, {"Invalid previous BLOB block pointer in block 3" + one}},
        {"second block claims a signature", 2, 10, 4, {"Invalid BLOB block header in block 2" + one}},
        {"total length wrong", 1, 14, 900, {"Invalid BLOB block length in block 2" + one, "Invalid BLOB block length in block 3" + one, "BLOB length not correct" + one}},
        {"chain runs into the other value", 3, 4, 4, {"Invalid previous BLOB block pointer in block 4" + one, "Invalid BLOB block header in block 4" + one, "Invalid BLOB block length in block 4" + one, "BLOB length not correct" + one, "BLOB block 4 for field Photo in record 2 is used more than once"}},
        {"header counts a block too many", 0, 29, 8, {"Physical BLOB block count not correct"}},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh file, or the damage of the cases before it would add findings.
        SetUp();
        Patch(c.block, c.field, c.value);
        EXPECT_EQ(Check(), c.findings) << c.what;
    }
}

TEST_F(BlobCheckTest, RecordsPointingNowhereAndLostBlocksAreFound)
{
    // Block 40 lies beyond the six blocks present, so record 2 reaches nothing and its value in
    // block 4 turns up as lost.
    const std::vector<TBlobFieldReference> references = {{1, "Photo", {1, 1}}, {2, "Photo", {40, 2}}};
    EXPECT_EQ(CheckBlobFile(*Open(), references),
              (std::vector<std::string>{"Invalid BLOB block pointer for field Photo in record 2",
                                        "BLOB block 4 is neither used nor free"}));
    EXPECT_EQ(CheckBlobFile(*Open(), references, false),
              (std::vector<std::string>{"Invalid BLOB block pointer for field Photo in record 2"}))
        << "without every record's references, unreached blocks are not judged";
}

}  // namespace
}  // namespace cairn::test
