#include "TableCheck.h"

namespace cairn::check {

TFindings CheckTable(TDataEngine& Engine, TDataFile& DataFile, const std::string& TablePath)
{
    TFindings Findings;
    // The trees are checked first, so that one pass over the records serves
    // every check that needs them; the findings keep the files' order.
    TIndexCheck Index(Engine, DataFile, TablePath + Engine.FIndexExtension);
    Index.CheckStructure();
    TBlobReferences Blobs;
    const TTableRecords Records =
        CheckDataFile(Engine, DataFile, Findings, [&](std::int32_t Number, std::span<const std::uint8_t> Record) {
            Index.CheckRecord(Number, Record);
            Blobs.Collect(DataFile, Number, Record);
        });
    if (Index.NeedsLookups())
        VisitActiveRecords(DataFile, Records, [&](std::int32_t Number, std::span<const std::uint8_t> Record) {
            Index.LookUpRecord(Number, Record);
        });
    Index.Finish(Records, Findings);
    CheckBlobFile(Engine, DataFile, TablePath + Engine.FBlobExtension, Records, Blobs, Findings);
    return Findings;
}

}  // namespace cairn::check
