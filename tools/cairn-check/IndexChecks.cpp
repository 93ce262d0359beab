// The index file's part of the table check: header and definitions, every
// tree, the free-page chain, and the keys of the active records.

#include <algorithm>
#include <filesystem>

#include "TableCheck.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/index/IndexFile.h"
#include "db/engine/index/IndexKeyFields.h"
#include "db/engine/index/TreeVerifier.h"

namespace cairn::check {

// Every active record's key must be in the tree, pointing at the record;
// with as many keys as active records, each is there exactly once (the tree
// check already found any key out of order or repeated). When the records'
// entries sum up to the tree's, every key is there.
struct TIndexCheck::TKeyCheck {
    std::size_t Slot;
    std::string Name;
    TIndexTree Tree;
    TKeyBuilder Builder;
    std::uint32_t KeyCount;
    TKeyFingerprint InTree;
    std::vector<std::uint8_t> Key;
    TKeyFingerprint OfRecords;
    bool Unbuildable = false;  // a record's key could not be built
    bool Searchable = true;
    TFindings Findings;

    bool NeedsLookups() const { return Searchable && (Unbuildable || !(OfRecords == InTree)); }
};

TIndexCheck::TIndexCheck(TDataEngine& Engine, TDataFile& DataFile, std::string Path)
    : FPath(std::move(Path)), FFile(std::make_unique<TIndexFile>(Engine, DataFile.DataTable()))
{
    FFile->SetTable(DataFile);
    FFile->SetFileName(FPath);
    // Keys are built from the records where the fields say their values
    // lie: only when every field lies inside the record.
    try {
        TRecordFormat(Engine, DataFile.TableName(), DataFile.FieldDefinitions(), DataFile.RecordLength(),
                      DataFile.LocaleID());
    } catch (const std::exception&) {
        FRecordsUnreadable = true;
    }
}

TIndexCheck::~TIndexCheck()
{
    if (FFile->IsOpen()) FFile->CloseFile();
}

void TIndexCheck::CheckStructure()
{
    if (!std::filesystem::exists(FPath)) {
        FFindings.push_back("Index file " + FPath + " is missing");
        return;
    }
    try {
        FFile->OpenFile();
    } catch (const std::exception& E) {
        FFindings.push_back(std::string("Index file cannot be opened: ") + E.what());
        return;
    }
    TIndexFile& File = *FFile;
    File.RepairHeader(true, [this](const std::string& Message) { FFindings.push_back(Message); });
    // Pages counted past the end of the file cannot be read, and a count a
    // damaged header gives must not size what the tree walks hold.
    const std::int64_t InFile = File.PagesInFile();
    if (File.PageCount() > InFile) {
        FFindings.push_back("Index page count not correct in index header (" + std::to_string(File.PageCount()) +
                            ", file holds " + std::to_string(InFile) + ")");
        return;
    }
    const bool DefinitionsSound = FFindings.empty();
    TDataBitmap Used;
    std::vector<std::size_t> Slots;
    for (std::size_t Slot = 0; Slot <= File.IndexCount() && Slot <= MaxSecondaryIndexes; ++Slot) Slots.push_back(Slot);
    Slots.push_back(FullTextSlot);
    for (std::size_t Slot : Slots) {
        const TTreeReport Report =
            VerifyTree(File, Slot, File.KeyFormat(static_cast<std::int32_t>(Slot)), File.IndexDisplayName(Slot));
        FTreeFindings.emplace_back(Slot, Report.Findings);
        Used.OrWith(Report.Pages);
        const TKeyFormat& Format = File.KeyFormat(static_cast<std::int32_t>(Slot));
        if (Slot == FullTextSlot || !DefinitionsSound || FRecordsUnreadable || !Report.Findings.empty()) continue;
        TKeyBuilder Builder = File.KeyBuilder(Slot);
        if (Builder.Format().KeySize != Format.KeySize) continue;
        FKeyChecks.push_back(TKeyCheck{Slot, File.IndexDisplayName(Slot), File.Tree(Slot), std::move(Builder), Report.KeyCount, Report.Entries, std::vector<std::uint8_t>(Format.KeySize), {}, false, true, {}});
    }
    FFreeFindings = VerifyFreeChain(File, Used);
}

void TIndexCheck::CheckRecord(std::int32_t Number, std::span<const std::uint8_t> Record)
{
    for (TKeyCheck& Check : FKeyChecks) {
        if (Check.Unbuildable) continue;
        try {
            Check.Builder.GetKeyValues(Record, Check.Key.data());
            Check.OfRecords.Add(Check.Key.data(), Check.Key.size(), static_cast<std::uint32_t>(Number));
        } catch (const std::exception&) {
            Check.Unbuildable = true;  // the lookups say what follows from it
        }
    }
}

bool TIndexCheck::NeedsLookups() const
{
    return std::any_of(FKeyChecks.begin(), FKeyChecks.end(), [](const TKeyCheck& Check) { return Check.NeedsLookups(); });
}

void TIndexCheck::LookUpRecord(std::int32_t Number, std::span<const std::uint8_t> Record)
{
    for (TKeyCheck& Check : FKeyChecks) {
        if (!Check.NeedsLookups()) continue;
        try {
            Check.Builder.GetKeyValues(Record, Check.Key.data());
            const std::optional<std::uint32_t> Found = Check.Tree.FindRecord(Check.Key.data());
            if (!Found)
                Check.Findings.push_back("Key for record " + std::to_string(Number) + " missing from index " + Check.Name);
            else if (*Found != static_cast<std::uint32_t>(Number))
                Check.Findings.push_back("Key for record " + std::to_string(Number) + " in index " + Check.Name +
                                         " points to record " + std::to_string(*Found));
        } catch (const std::exception&) {
            // The tree check has reported why the tree cannot be searched.
            Check.Searchable = false;
        }
    }
}

void TIndexCheck::Finish(const TTableRecords& Records, TFindings& Findings)
{
    Findings.insert(Findings.end(), FFindings.begin(), FFindings.end());
    const auto Active = static_cast<std::uint32_t>(Records.Active.Count());
    auto Check = FKeyChecks.begin();
    for (const auto& [Slot, Tree] : FTreeFindings) {
        Findings.insert(Findings.end(), Tree.begin(), Tree.end());
        if (Check == FKeyChecks.end() || Check->Slot != Slot) continue;
        Findings.insert(Findings.end(), Check->Findings.begin(), Check->Findings.end());
        if (Check->Searchable && Check->KeyCount != Active)
            Findings.push_back("Index " + Check->Name + " holds " + std::to_string(Check->KeyCount) + " keys for " +
                               std::to_string(Active) + " active records");
        ++Check;
    }
    Findings.insert(Findings.end(), FFreeFindings.begin(), FFreeFindings.end());
}

}  // namespace cairn::check
