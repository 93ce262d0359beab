// The index file's part of the table check: header and definitions, every
// tree, the free-page chain, and the keys of the active records.

#include <filesystem>

#include "TableCheck.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/index/IndexFile.h"
#include "db/engine/index/IndexKeyFields.h"
#include "db/engine/index/TreeVerifier.h"

namespace cairn::check {

namespace {

// Every active record's key must be in the tree, pointing at the record;
// with as many keys as active records, each is there exactly once (the tree
// check already found any key out of order or repeated).
void CheckRecordKeys(TIndexFile& File, TDataFile& DataFile, std::size_t Slot, const TTableRecords& Records,
                     std::uint32_t KeyCount, TFindings& Findings)
{
    const std::string Name = File.IndexDisplayName(Slot);
    const TKeyFormat& Format = File.KeyFormat(static_cast<std::int32_t>(Slot));
    TIndexTree Tree = File.Tree(Slot);
    const TKeyBuilder Builder = File.KeyBuilder(Slot);
    if (Builder.Format().KeySize != Format.KeySize) return;
    std::vector<std::uint8_t> Key(Format.KeySize);
    bool Searchable = true;
    ForEachActiveRecord(DataFile, Records, [&](std::int32_t Number, std::span<const std::uint8_t> Record) {
        if (!Searchable) return;
        try {
            Builder.GetKeyValues(Record, Key.data());
            const std::optional<std::uint32_t> Found = Tree.FindRecord(Key.data());
            if (!Found)
                Findings.push_back("Key for record " + std::to_string(Number) + " missing from index " + Name);
            else if (*Found != static_cast<std::uint32_t>(Number))
                Findings.push_back("Key for record " + std::to_string(Number) + " in index " + Name +
                                   " points to record " + std::to_string(*Found));
        } catch (const std::exception&) {
            Searchable = false;  // the tree check has reported why the tree cannot be searched
        }
    });
    if (!Searchable) return;
    const auto Active = static_cast<std::uint32_t>(Records.Active.Count());
    if (KeyCount != Active)
        Findings.push_back("Index " + Name + " holds " + std::to_string(KeyCount) + " keys for " +
                           std::to_string(Active) + " active records");
}

}  // namespace

void CheckIndexFile(TDataEngine& Engine, TDataFile& DataFile, const std::string& Path, const TTableRecords& Records,
                    TFindings& Findings)
{
    if (!std::filesystem::exists(Path)) {
        Findings.push_back("Index file " + Path + " is missing");
        return;
    }
    TIndexFile File(Engine, DataFile.DataTable());
    File.SetTable(DataFile);
    File.SetFileName(Path);
    try {
        File.OpenFile();
    } catch (const std::exception& E) {
        Findings.push_back(std::string("Index file cannot be opened: ") + E.what());
        return;
    }
    const std::size_t Before = Findings.size();
    File.RepairHeader(true, [&Findings](const std::string& Message) { Findings.push_back(Message); });
    const bool DefinitionsSound = Findings.size() == Before;
    TDataBitmap Used;
    std::vector<std::size_t> Slots;
    for (std::size_t Slot = 0; Slot <= File.IndexCount() && Slot <= MaxSecondaryIndexes; ++Slot) Slots.push_back(Slot);
    Slots.push_back(FullTextSlot);
    for (std::size_t Slot : Slots) {
        const TTreeReport Report =
            VerifyTree(File, Slot, File.KeyFormat(static_cast<std::int32_t>(Slot)), File.IndexDisplayName(Slot));
        Findings.insert(Findings.end(), Report.Findings.begin(), Report.Findings.end());
        Used.OrWith(Report.Pages);
        if (Slot != FullTextSlot && DefinitionsSound && Report.Findings.empty())
            CheckRecordKeys(File, DataFile, Slot, Records, Report.KeyCount, Findings);
    }
    const std::vector<std::string> Free = VerifyFreeChain(File, Used);
    Findings.insert(Findings.end(), Free.begin(), Free.end());
    File.CloseFile();
}

}  // namespace cairn::check
