/*
 * Builds the sample tables in two passes: a script run through the SQL layer creates them, then
 * cursors append rows and delete some again. The rows depend on the script's table and field
 * names, so the two must change together. Errors are not caught here and reach the caller.
 */
#include "support/SampleTables.h"

#include "db/engine/cursor/DataCursor.h"
#include "db/sql/cairnsq.h"

#include <string>
#include <vector>

namespace harrowmark::fuzz {

namespace {

// The names in "blobs" are UNIQUE, which AppendRows meets by numbering them. Its 64-byte BLOB
// blocks are small so that the values of FillBlobs spread over several.
constexpr std::string_view CreateScript = R"(
CREATE TABLE "log" (
  "Id" AUTOINC,
  "Timestamp" TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  "Host" VARCHAR(30),
  "FromIpAddress" VARCHAR(15) DEFAULT '127.0.0.1',
  "MsRoundTripTime" INTEGER DEFAULT 12,
  "BytesReceived" INTEGER DEFAULT 32,
  PRIMARY KEY ("RecordID") COMPRESS NONE
  INDEX PAGE SIZE 1024
);
CREATE TABLE "blobs" (
  "Name" VARCHAR(20) UNIQUE,
  "Day" DATE DEFAULT '2026-12-14',
  "At" TIME DEFAULT '23:05:01.250',
  "Amount" MONEY DEFAULT '12.5',
  "Ratio" DECIMAL(10,3) DEFAULT '3.25',
  "Data" BLOB,
  "Note" MEMO COMPRESS 6,
  PRIMARY KEY ("RecordID")
  INDEX PAGE SIZE 1024
  BLOB BLOCK SIZE 64
);
CREATE TABLE "keys" (
  "Key" VARCHAR(12),
  "Flag" BOOLEAN DEFAULT 'True',
  PRIMARY KEY ("Key")
  INDEX PAGE SIZE 1024
);
)";

void RunScript(cairn::TDataDirectory& Directory, std::string_view Script)
{
    cairn::TSQLScanState state;
    std::vector<std::string> parameters;
    for (;;) {
        const std::string text = cairn::ExtractNextStatement(Script, state, false, parameters);
        // The scan state carries the position from one call to the next; an empty text means the
        // script is used up.
        if (text.empty()) break;
        cairn::TQueryStatement statement(Directory);
        statement.PrepareStatement(text, state.LastLine, state.LastColumn);
        statement.ExecuteStatement();
    }
}

std::span<const std::uint8_t> Bytes(const std::string& Text)
{
    // A view, not a copy: Text must outlive its use. A temporary argument lasts until the end of
    // the full expression, long enough for the PutField and PutBlob calls here.
    return {reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()};
}

std::uint16_t FieldNumber(const cairn::TDataCursor& Cursor, const std::string& Name)
{
    return Cursor.GetFieldDefinitionByName(Name).FieldNum;
}

// Appends Count rows named Prefix0, Prefix1, ... with Fill's values, then
// deletes every third.
template <class TFill>
void AppendRows(cairn::TDataDirectory& Directory, const std::string& Table, const std::string& NameField,
                const std::string& Prefix, int Count, TFill Fill)
{
    cairn::TDataCursor cursor(Directory);
    cursor.SetTableName(Table);
    cursor.OpenCursor();
    std::vector<std::uint8_t> row(cursor.RecordSize());
    for (int i = 0; i < Count; ++i) {
        // One buffer serves all rows, so each starts from InitRecord before its fields are put.
        cursor.InitRecord(row);
        cursor.RecordFormat().PutField(FieldNumber(cursor, NameField), row, Bytes(Prefix + std::to_string(i)));
        Fill(cursor, row, i);
        cursor.AppendRecord(row);
    }
    cursor.SetToBegin();
    // Counts the rows as the scan returns them, from 0, and picks 1, 4, 7 and so on: of 8 rows in
    // a full scan, three go and five stay.
    for (int i = 0; cursor.GetNextRecord(row) == cairn::ReadOK; ++i)
        if (i % 3 == 1 && cursor.GetCurrentRecord(row, true) == cairn::ReadOK)
            cursor.DeleteRecord(row);
    cursor.CloseCursor();
}

void FillBlobs(cairn::TDataCursor& Cursor, std::vector<std::uint8_t>& Row, int Number)
{
    // Values shorter than a block, over several blocks, and compressible text.
    std::string data(static_cast<std::size_t>(Number) * 37, '\0');
    // The step 7 is odd, so the bytes repeat only after 256. Row 0 gets empty values, row 1 37
    // bytes, row 7 259; its note is 175 times the letter h.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + Number);
    const std::string note(static_cast<std::size_t>(Number) * 25, static_cast<char>('a' + Number));
    // Both values are put while the row is only a buffer; AppendRows appends it afterwards.
    Cursor.PutBlob(Cursor.OpenBlob(Row, FieldNumber(Cursor, "Data"), cairn::TBlobOpenMode::ReadWrite), Bytes(data));
    Cursor.PutBlob(Cursor.OpenBlob(Row, FieldNumber(Cursor, "Note"), cairn::TBlobOpenMode::ReadWrite), Bytes(note));
}

}  // namespace

void MakeSampleTables(cairn::TDataDirectory& Directory)
{
    RunScript(Directory, CreateScript);
    AppendRows(Directory, "log", "Host", "host", 40, [](auto&, auto&, int) {});
    // "keys" gets no rows, so the samples include an empty table.
    AppendRows(Directory, "blobs", "Name", "value", 8, FillBlobs);
}

}  // namespace harrowmark::fuzz
