#pragma once
// The sections of cairn-inspect's output. Each section is one function that
// writes its key and value into the top-level JSON object; the section table
// in CairnInspect.cpp lists them in output order.

#include <string>

#include "JsonWriter.h"
#include "db/engine/core/DataEngine.h"
#include "db/engine/data/DataFile.h"

namespace cairn::inspect {

struct TInspectOptions {
    std::string TablePath;  // FOLDER/TABLE, without the data extension
    std::string Password;
    bool HasPassword = false;
    bool NoRecords = false;
};

// An opened table as the sections see it. Sections only read.
struct TInspectTable {
    TDataEngine& Engine;
    TDataFile& DataFile;
    const TInspectOptions& Options;
};

using TInspectSection = void (*)(TJsonWriter& json, TInspectTable& table);

// "data_header": every field of the data header by name.
void WriteDataHeaderSection(TJsonWriter& json, TInspectTable& table);
// "fields": every field definition with every field by name.
void WriteFieldsSection(TJsonWriter& json, TInspectTable& table);
// "records": every slot in file order (left out with --no-records).
void WriteRecordsSection(TJsonWriter& json, TInspectTable& table);

// "index_header": every field of the index header by name.
void WriteIndexHeaderSection(TJsonWriter& json, TInspectTable& table);
// "indexes": slots 0 to IndexCount and 31, every definition field by name,
// with the levels and keys of each tree that is not empty.
void WriteIndexesSection(TJsonWriter& json, TInspectTable& table);
// "blob_header": every field of the BLOB header, for tables with BLOB fields.
void WriteBlobHeaderSection(TJsonWriter& json, TInspectTable& table);

// UpdateStamp, EmptySpace1, VersionNum and FileSignature: the fields every
// table file header starts with.
void WriteTableFilePrefixFields(TJsonWriter& json, const TTableFilePrefix& prefix);

// One field's value area as JSON: null, number, string, Boolean or hex.
void WriteFieldValue(TJsonWriter& json, const TFieldDefinition& field, const std::uint8_t* indicator);

// "YYYY-MM-DD HH:MM:SS.zzz" of a date-time, empty when out of range.
std::string DateTimeText(TDateTime value);

}  // namespace cairn::inspect
