// The BLOB file's part of the table check, for tables with BLOB fields.

#include <filesystem>

#include "TableCheck.h"
#include "db/engine/blob/BlobCheck.h"
#include "db/engine/blob/BlobFile.h"
#include "db/engine/data/RecordLayout.h"

namespace cairn::check {

// Adds its findings to those already in the list. A missing or unopenable file becomes a finding
// and ends this part, since there are no chains to follow; a table without BLOB fields needs no
// file at all.
void CheckBlobFile(TDataEngine& Engine, TDataFile& DataFile, const std::string& Path, const TTableRecords& Records,
                   TFindings& Findings)
{
    if (DataFile.BlobFieldCount() == 0) return;
    if (!std::filesystem::exists(Path)) {
        Findings.push_back("BLOB file " + Path + " is missing");
        return;
    }
    TBlobFile File(Engine, DataFile.DataTable(), DataFile.BlobBlockSize());
    File.SetCipher(DataFile.Cipher());
    File.SetFileName(Path);
    try {
        File.OpenFile();
    } catch (const std::exception& E) {
        Findings.push_back(std::string("BLOB file cannot be opened: ") + E.what());
        return;
    }
    std::vector<TBlobFieldReference> References;
    // An unreadable record may hold references that cannot be collected, so the chain check is
    // told whether the list below is whole.
    const bool Complete = !Records.Unreadable.Any();
    ForEachActiveRecord(DataFile, Records, [&](std::int32_t Number, std::span<const std::uint8_t> Record) {
        // References from all active records go into one list, because the chains are checked
        // against the full set in a single call afterwards.
        const auto Found = CollectBlobReferences(DataFile.FieldDefinitions(), Record, Number);
        References.insert(References.end(), Found.begin(), Found.end());
    });
    // The header findings come with the chains' ones.
    const std::vector<std::string> Chains = cairn::CheckBlobFile(File, References, Complete);
    Findings.insert(Findings.end(), Chains.begin(), Chains.end());
    File.CloseFile();
}

}  // namespace cairn::check
