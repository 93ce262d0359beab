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
        EXPECT_EQ(Repair.Status, 0) << Damage.Name << "\n" << Repair.Out.substr(0, 2000);
        const TRun After = Check();
        EXPECT_EQ(After.Status, 0) << Damage.Name << "\n" << After.Out.substr(0, 2000);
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
    Bytes[static_cast<std::size_t>(SlotOffset + 104 * 19)] = 9;  // the status of record 20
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
        Line += Line.starts_with("Invalid") ? ", error fixed and record deleted" : ", error fixed";
    EXPECT_EQ(RecordLines(Check("--repair ").Out), Expected);
    const TRun After = Check();
    EXPECT_EQ(After.Status, 0) << After.Out.substr(0, 2000);
}

TEST_F(ToolRepairTest, APasswordGivenForAPlainTableIsNotNeeded)
{
    EXPECT_EQ(Check("--repair --password x ").Status, 0);
}

}  // namespace
}  // namespace cairn::testing

#endif
