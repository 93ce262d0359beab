/*
 * Walks a log table once, from its first row to its last, and appends the rows of one host and
 * time range to the caller's list. The constructor opens the table, finds the columns and stands
 * on the first row. Each ReadSlice goes on where the one before stopped, so the caller repeats it
 * until it returns false.
 */
#include "app/history/HistoryReader.h"

#include "app/core/OutcomeText.h"
#include "db/components/cairntb.h"
#include "db/engine/cairneng.h"

#include <algorithm>

namespace harrowmark::app {

THistoryReader::THistoryReader(const std::string& Folder, const std::string& TableName, THistoryQuery Query)
    : FQuery(std::move(Query)), FTable(std::make_unique<cairn::TCairnTable>())
{
    FTable->SetDatabaseName(Folder);
    FTable->SetTableName(TableName);
    FTable->SetReadOnly(true);
    FTable->Open();
    FTimestamp = &Column("Timestamp");
    FHost = &Column("Host");
    FRoundTrip = &Column("MsRoundTripTime");
    FStatus = &Column("Status");
    FToAddress = FTable->FindField("ToIPAddress");
    // Take copies the raw field into a buffer of the size of a double, so type and width are
    // checked once here, before a row is read.
    if (FTimestamp->DataType() != cairn::TFieldType::ftDateTime || FTimestamp->DataSize() != sizeof(double)) {
        throw EHistoryError("The log table's column Timestamp holds no time stamps");
    }
    // The host column keeps at most its width of the host text, in characters.
    FQuery.Host = FHost->Size() ? CutToCharacters(FQuery.Host, FHost->Size()) : FQuery.Host;
    FTable->First();
    FDone = FTable->Eof();
}

// Defined here and not in the header, where TCairnTable is only declared and a unique_ptr to it
// could not be destroyed.
THistoryReader::~THistoryReader() = default;

std::string THistoryReader::CutToCharacters(const std::string& Text, std::size_t Characters)
{
    std::size_t Count = 0;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        // In UTF-8 the bytes after a character's first have the form 10xxxxxx and are not counted.
        // Cutting "né1" to 2 characters stops at the "1", byte 3, and so keeps both bytes of the
        // "é".
        const bool Starts = (static_cast<unsigned char>(Text[I]) & 0xC0) != 0x80;
        if (Starts && Count++ == Characters) return Text.substr(0, I);
    }
    return Text;
}

cairn::TField& THistoryReader::Column(const char* Name) const
{
    cairn::TField* Field = FTable->FindField(Name);
    if (!Field) throw EHistoryError(std::string("The log table has no column ") + Name);
    return *Field;
}

bool THistoryReader::ReadSlice(std::size_t Rows, std::vector<THistoryPoint>& Into)
{
    // Rows limits the rows walked, not the matches, so a slice stays bounded even when nothing in
    // it matches.
    for (std::size_t I = 0; I < Rows && !FDone; ++I) {
        ++FRowsRead;
        Take(Into);
        FTable->Next();
        // Looked up right after the step, so the call that reads the last row already returns
        // false.
        FDone = FTable->Eof();
    }
    return !FDone;
}

void THistoryReader::Take(std::vector<THistoryPoint>& Into) const
{
    std::uint8_t Stamp[sizeof(double)] = {};
    if (!FTable->GetFieldData(*FTimestamp, Stamp)) return;
    const double When = cairn::GetDouble(Stamp);
    if (When < FQuery.From || When > FQuery.To) return;
    // The stored text was cut to the column's width, so it can equal the query's host only because
    // that was cut likewise.
    if (FHost->AsString() != FQuery.Host) return;
    const std::string Status = FStatus->AsString();
    // An open TCP port, a UDP answer, an HTTP status below 400: the probe's reply.
    const bool Echo = IsReplyStatusWord(Status);
    // A matching row without an address leaves the earlier one in place.
    if (FToAddress && !FToAddress->IsNull()) FAddress = FToAddress->AsString();
    Into.push_back({When, {Echo, static_cast<double>(FRoundTrip->AsInteger())}});
}

}  // namespace harrowmark::app
