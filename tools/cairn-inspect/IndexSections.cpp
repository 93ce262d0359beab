// The index and BLOB files' sections: "index_header", "indexes" and, for a
// table with BLOB fields, "blob_header".

#include "InspectSections.h"

#include <filesystem>

#include "db/engine/blob/BlobFile.h"
#include "db/engine/blob/BlobInspect.h"
#include "db/engine/index/IndexFile.h"
#include "db/engine/index/TreeVerifier.h"

namespace cairn::inspect {

namespace {

// A table's other files may be missing (a damaged table, or one whose data
// file alone was copied): their sections are then left out.
bool Exists(const std::string& path)
{
    // With an error code the check does not throw: a path that cannot be examined counts as
    // missing, and its section is left out.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// TablePath carries no extension, so the engine's own one is appended as it stands.
std::string IndexPath(TInspectTable& table) { return table.Options.TablePath + table.Engine.FIndexExtension; }

// The index file of the table, opened for reading (closed on destruction).
struct TOpenIndexFile {
    TIndexFile File;

    // The table and the file name are set before OpenFile. If opening throws, the destructor below
    // does not run, since the object was never fully constructed; only File's own destructor does.
    explicit TOpenIndexFile(TInspectTable& table) : File(table.Engine, table.DataFile.DataTable())
    {
        File.SetTable(table.DataFile);
        File.SetFileName(IndexPath(table));
        File.OpenFile();
    }
    ~TOpenIndexFile() { File.CloseFile(); }
};

// Writes one object into the array its caller has opened. An unused slot is written too, with its
// stored values but without Levels and Keys.
void WriteDefinition(TJsonWriter& json, TIndexFile& file, std::size_t slot)
{
    const TIndexDefinition& d = file.GetIndexDefinition(slot);
    json.BeginObject();
    IntegerField(json, "Slot", static_cast<std::int64_t>(slot));
    json.Key("IndexName");
    json.String(d.IndexName);
    IntegerField(json, "KeySize", d.KeySize);
    // The three foreign-key entries are constants and not read from the definition; they keep the
    // set of keys the same for every slot.
    IntegerField(json, "KeyForeign", 0);
    IntegerField(json, "KeyForeignRule", 0);
    json.Key("KeyForeignTable");
    json.String("");
    BooleanField(json, "KeyDescending", d.KeyDescending);
    BooleanField(json, "KeyCaseInsensitive", d.KeyCaseInsensitive);
    BooleanField(json, "KeyUnique", d.KeyUnique);
    IntegerField(json, "KeyCompressionType", d.KeyCompressionType);
    IntegerField(json, "KeyFieldCount", d.KeyFieldCount);
    // KeyFieldCount is printed above as stored, but the loops use this capped count, so a damaged
    // number cannot carry them past MaxKeyFields.
    const std::size_t count = std::min<std::size_t>(d.KeyFieldCount, MaxKeyFields);
    json.Key("KeyDescendingFields");
    json.BeginArray();
    for (std::size_t i = 0; i < count; ++i) json.Boolean(d.KeyDescendingFields[i]);
    json.EndArray();
    json.Key("KeyFields");
    json.BeginArray();
    for (std::size_t i = 0; i < count; ++i) json.Integer(d.KeyFields[i]);
    json.EndArray();
    BooleanField(json, "NoKeyStatistics", d.NoKeyStatistics);
    BooleanField(json, "IndexChanged", d.IndexChanged);
    BooleanField(json, "RemoveIndex", d.RemoveIndex);
    IntegerField(json, "RootPage", file.GetRootPageNumber(slot));
    IntegerField(json, "DataRootPage", file.GetDataRootPageNumber(slot));
    // A page count beyond the file would size the walk's page bitmaps.
    if (file.GetRootPageNumber(slot) != 0 && slot != FullTextSlot && file.PageCount() > file.PagesInFile()) {
        // With 500 pages in the header and 40 in the file, this text takes the place of Levels and
        // Keys, and the remaining slots are still written.
        StringField(json, "Tree", "not walked: the header counts more pages than the file holds");
    } else if (file.GetRootPageNumber(slot) != 0 && slot != FullTextSlot) {
        // Levels and Keys come from walking the tree, not from stored counters, so this step reads
        // the index pages and its cost grows with the index. An empty tree (root page 0) and the
        // full-text slot are not walked.
        const TTreeReport report = VerifyTree(file, slot, file.KeyFormat(static_cast<std::int32_t>(slot)),
                                              file.IndexDisplayName(slot));
        IntegerField(json, "Levels", report.Levels);
        IntegerField(json, "Keys", report.KeyCount);
    }
    json.EndObject();
}

}  // namespace

void WriteIndexHeaderSection(TJsonWriter& json, TInspectTable& table)
{
    // Tested before the key is written, because a key without a value would break the JSON. The
    // file is also opened first, so a failed open leaves no half-written section.
    if (!Exists(IndexPath(table))) return;
    TOpenIndexFile index(table);
    const TIndexHeader& h = index.File.GetHeader();
    json.Key("index_header");
    json.BeginObject();
    WriteTableFilePrefixFields(json, h);  // EmptySpace1 reads as zero: the index file keeps none
    IntegerField(json, "NextFreePage", h.NextFreePage);
    IntegerField(json, "NextEndingPage", h.NextEndingPage);
    IntegerField(json, "IndexCount", h.IndexCount);
    json.Key("RootPages");
    json.BeginArray();
    // The whole array is listed, including the entries beyond IndexCount.
    for (std::uint32_t page : h.RootPages) json.Integer(page);
    json.EndArray();
    json.Key("DataRootPages");
    json.BeginArray();
    for (std::uint32_t page : h.DataRootPages) json.Integer(page);
    json.EndArray();
    BooleanField(json, "IsDirty", h.IsDirty);
    IntegerField(json, "EmptySpace2", 0);
    json.EndObject();
}

void WriteIndexesSection(TJsonWriter& json, TInspectTable& table)
{
    if (!Exists(IndexPath(table))) return;
    // Opens the index file afresh; nothing is carried over from the header section, so the two do
    // not depend on their order.
    TOpenIndexFile index(table);
    json.Key("indexes");
    json.BeginArray();
    // The bound is inclusive: an IndexCount of 3 writes slots 0, 1, 2 and 3. The second test stops
    // a damaged count from running past the last secondary slot.
    for (std::size_t slot = 0; slot <= index.File.IndexCount() && slot <= MaxSecondaryIndexes; ++slot)
        WriteDefinition(json, index.File, slot);
    WriteDefinition(json, index.File, FullTextSlot);
    json.EndArray();
}

void WriteBlobHeaderSection(TJsonWriter& json, TInspectTable& table)
{
    const std::string path = table.Options.TablePath + table.Engine.FBlobExtension;
    // The field count decides first: a BLOB file lying beside a table without BLOB fields is
    // ignored.
    if (table.DataFile.BlobFieldCount() == 0 || !Exists(path)) return;
    TBlobFile blob(table.Engine, table.DataFile.DataTable(), table.DataFile.BlobBlockSize());
    // Block size and cipher come from the data file, and both are handed over before OpenFile
    // reads the BLOB file.
    blob.SetCipher(table.DataFile.Cipher());
    blob.SetFileName(path);
    blob.OpenFile();
    json.Key("blob_header");
    json.BeginObject();
    // The values arrive as text, so numbers in this section are JSON strings, unlike those of the
    // index header.
    for (const TInspectField& field : BlobHeaderFields(blob.GetHeader())) {
        json.Key(field.Name);
        json.String(field.Value);
    }
    json.EndObject();
    blob.CloseFile();
}

}  // namespace cairn::inspect
