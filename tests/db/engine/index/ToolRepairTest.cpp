// cairn-check --repair on the log table after each damage the check finds:
// afterwards the check is clean and every active record is in every index
// exactly once.

#include "ToolFixture.h"

#include <algorithm>
#include <sstream>

#if defined(CAIRN_CHECK_PATH) && defined(CAIRN_INSPECT_PATH)

namespace cairn::testing {
namespace {

class ToolRepairTest : public ToolsTest {
public:
    // The active slots, read straight from the data file's bytes.
    std::vector<std::uint32_t> ActiveSlots() const
    {
        const auto Bytes = ReadWholeFile(Base + ".dat");
        std::vector<std::uint32_t> Active;
        for (std::int64_t At = SlotOffset, Number = 1; At + 104 <= static_cast<std::int64_t>(Bytes.size());
             At += 104, ++Number)
            if (Bytes[static_cast<std::size_t>(At)] == RecordActive) Active.push_back(static_cast<std::uint32_t>(Number));
        return Active;
    }

    // The slots the keys of each index point to, in slot order.
    std::vector<std::vector<std::uint32_t>> IndexedSlots()
    {
        std::vector<std::vector<std::uint32_t>> Slots;
        WithFiles([&](TDataFile&, TIndexFile& Index) {
            Slots.resize(Index.IndexCount() + 1u);
            for (std::size_t Slot = 0; Slot < Slots.size(); ++Slot) {
                Index.Tree(Slot).Scan([&](const std::uint8_t*, std::uint32_t Number) {
                    Slots[Slot].push_back(Number);
                    return true;
                });
                std::sort(Slots[Slot].begin(), Slots[Slot].end());
            }
        });
        return Slots;
    }
};

TEST_F(ToolRepairTest, SoundTableIsLeftAsItIs)
{
    const TRun Repair = Check("--repair ");
    EXPECT_EQ(Repair.Status, 0) << Repair.Out;
    EXPECT_TRUE(Repair.Out.empty()) << Repair.Out;
    EXPECT_EQ(IndexedSlots(), (std::vector<std::vector<std::uint32_t>>(2, ActiveSlots())));
}

TEST_F(ToolRepairTest, EachDamageIsRepaired)
{
    for (const TDamage& Damage : TableDamages()) {
        SetUp();
        Damage.Apply(*this);
        const std::vector<std::uint32_t> Active = ActiveSlots();
        const TRun Repair = Check("--repair ");
        EXPECT_EQ(Repair.Status, 0) << Damage.Name << "\n"
                                    << Repair.Out.substr(0, 2000);
        const TRun After = Check();
        EXPECT_EQ(After.Status, 0) << Damage.Name << "\n"
                                   << After.Out.substr(0, 2000);
        const auto Indexed = IndexedSlots();
        // A recreated index file has only the primary index.
        const std::size_t Indexes = std::string(Damage.Name) == "index file missing" ? 1 : 2;
        EXPECT_EQ(Indexed, (std::vector<std::vector<std::uint32_t>>(Indexes, Active))) << Damage.Name;
    }
}

// The record hashes are compared many records at a time; the findings must
// still come in slot order, between the other findings of the slots.
TEST_F(ToolRepairTest, RecordFindingsComeInSlotOrderAcrossHashBatches)
{
    auto Bytes = ReadWholeFile(Base + ".dat");
    for (std::int64_t Number : {3, 16, 19, 40, 41, 200, 499})
        Bytes[static_cast<std::size_t>(SlotOffset + 104 * (Number - 1) + 40)] ^= 0x20;  // the Host
    Bytes[static_cast<std::size_t>(SlotOffset + 104 * 19)] = 9;                         // the status of record 20
    WriteWholeFile(Base + ".dat", Bytes);
    const auto RecordLines = [](const std::string& Out) {
        std::vector<std::string> Lines;
        std::istringstream In(Out);
        for (std::string Line; std::getline(In, Line);)
            if (Line.starts_with("Record hash") || Line.starts_with("Invalid record status")) Lines.push_back(Line);
        return Lines;
    };
    std::vector<std::string> Expected;
    for (int Number : {3, 16, 19, 20, 40, 41, 200, 499})
        Expected.push_back(Number == 20 ? "Invalid record status 9 for record 20"
                                        : "Record hash not correct for record " + std::to_string(Number));
    EXPECT_EQ(RecordLines(Check().Out), Expected);
    for (std::string& Line : Expected)
        Line += Line.starts_with("Invalid") ? ", error fixed and record deleted"
                                            : ", record kept, its values are valid for their types and its hash is "
                                              "mended, error fixed";
    // The record's values, between the number and the verdict, are another test's.
    std::vector<std::string> Repaired = RecordLines(Check("--repair ").Out);
    for (std::string& Line : Repaired)
        if (const std::size_t Open = Line.find(" (RecordID "); Open != std::string::npos)
            Line.erase(Open, Line.find("), record kept") + 1 - Open);
    EXPECT_EQ(Repaired, Expected);
    const TRun After = Check();
    EXPECT_EQ(After.Status, 0) << After.Out.substr(0, 2000);
}

// A changed record is kept and named with its values; its hash is mended
// only when every value is one its type allows, and the repair says which.
TEST_F(ToolRepairTest, ARecordWhoseBytesChangedIsKeptAndItsHashMendedOnlyOverValidValues)
{
    auto Bytes = ReadWholeFile(Base + ".dat");
    Bytes[static_cast<std::size_t>(SlotOffset + 104 * 2 + 40)] ^= 0x20;             // the Host of record 3: still text
    const std::size_t Stamp = static_cast<std::size_t>(SlotOffset + 104 * 4 + 31);  // the Timestamp of record 5
    std::fill_n(&Bytes[Stamp], 8, std::uint8_t{0xFF});                              // a NaN: no time at all
    WriteWholeFile(Base + ".dat", Bytes);
    const TRun Repair = Check("--repair ");
    EXPECT_EQ(Repair.Status, 1) << Repair.Out;  // not sound afterwards: record 5 as it was
    EXPECT_NE(Repair.Out.find("Record hash not correct for record 3 (RecordID 3; Id 3, Timestamp 2013-01-23 "
                              "12:00:00.000 PM, Host \"Host3\", FromIpAddress NULL, MsRoundTripTime NULL, "
                              "BytesReceived NULL), record kept, its values are valid for their types and its hash is "
                              "mended, error fixed"),
              std::string::npos)
        << Repair.Out;
    EXPECT_NE(Repair.Out.find("Record hash not correct for record 5 (RecordID 5; Id 5, Timestamp (not valid), Host "
                              "\"host5\", FromIpAddress NULL, MsRoundTripTime NULL, BytesReceived NULL), record kept, "
                              "a value is not valid for its type, error cannot be fixed"),
              std::string::npos)
        << Repair.Out;
    const TRun After = Check();
    EXPECT_EQ(After.Out, "Record hash not correct for record 5\n");
    EXPECT_EQ(ActiveSlots().size(), std::size_t{Rows - 1});
    EXPECT_EQ(IndexedSlots(), (std::vector<std::vector<std::uint32_t>>(2, ActiveSlots())));
}

// A repair that cannot read the records refuses before it writes anything.
TEST_F(ToolRepairTest, ATableWithNoFieldIsRefusedAndLeftAsItWas)
{
    auto Bytes = ReadWholeFile(Base + ".dat");
    PutU16(&Bytes[47], 0);  // FieldCount
    WriteWholeFile(Base + ".dat", Bytes);
    const auto Index = ReadWholeFile(Base + ".idx");
    const TRun Repair = Check("--repair ");
    EXPECT_EQ(Repair.Status, 2) << Repair.Out;
    EXPECT_NE(Repair.Out.find("Cairn Engine Error # 8961"), std::string::npos) << Repair.Out;
    EXPECT_EQ(ReadWholeFile(Base + ".dat"), Bytes);
    EXPECT_EQ(ReadWholeFile(Base + ".idx"), Index);
}

// A field whose type is gone gives a record length other than the one the
// records were written at, and their hashes say so: the repair keeps the
// slots where they are and refuses rather than read every record at the
// wrong place and cut the file to a new length.
TEST_F(ToolRepairTest, AFieldDefinitionThatMovesSoundRecordsIsRefusedAndLeftAsItWas)
{
    auto Bytes = ReadWholeFile(Base + ".dat");
    Bytes[512 + 3 * 768 + 164] = 0;  // the DataType of field 4, FromIpAddress
    WriteWholeFile(Base + ".dat", Bytes);
    const auto Index = ReadWholeFile(Base + ".idx");
    const TRun Repair = Check("--repair ");
    EXPECT_EQ(Repair.Status, 2) << Repair.Out;
    EXPECT_NE(Repair.Out.find("Invalid physical record length in table header, its records are sound at this "
                              "length and the field definitions do not fit it, error cannot be fixed"),
              std::string::npos)
        << Repair.Out;
    EXPECT_NE(Repair.Out.find("Cairn Engine Error # 8961"), std::string::npos) << Repair.Out;
    EXPECT_EQ(ReadWholeFile(Base + ".dat"), Bytes);
    EXPECT_EQ(ReadWholeFile(Base + ".idx"), Index);
}

TEST_F(ToolRepairTest, APasswordGivenForAPlainTableIsNotNeeded)
{
    EXPECT_EQ(Check("--repair --password x ").Status, 0);
}

}  // namespace
}  // namespace cairn::testing

#endif
