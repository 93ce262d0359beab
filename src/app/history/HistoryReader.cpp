#include "app/history/HistoryReader.h"

#include "db/engine/cursor/DataCursor.h"
#include "db/engine/data/ByteCoding.h"

#include <algorithm>
#include <strings.h>

namespace harrowmark::app {

namespace {

constexpr std::size_t HostCapacity = 30;
constexpr std::size_t StatusCapacity = 10;

}  // namespace

THistoryReader::THistoryReader(cairn::TDataDirectory& Directory, const std::string& TableName, THistoryQuery Query)
    : FQuery(std::move(Query)), FCursor(std::make_unique<cairn::TDataCursor>(Directory))
{
    FCursor->SetTableName(TableName);
    FCursor->SetReadOnly(true);
    FCursor->OpenCursor();
    FTimestamp = FieldNumber("Timestamp");
    FHost = FieldNumber("Host");
    FRoundTrip = FieldNumber("MsRoundTripTime");
    FStatus = FieldNumber("Status");
    FRow.resize(FCursor->RecordSize());
    FValue.resize(std::max<std::size_t>(HostCapacity + 1, 8));
    // The host column keeps at most its width of the host text.
    FQuery.Host.resize(std::min(FQuery.Host.size(), HostCapacity));
    FCursor->SetToBegin();
}

THistoryReader::~THistoryReader() = default;

std::uint16_t THistoryReader::FieldNumber(const char* Name) const
{
    for (const auto& Field : FCursor->FieldDefinitions()) {
        if (strcasecmp(Field.FieldName.c_str(), Name) == 0) return Field.FieldNum;
    }
    throw EHistoryError(std::string("The log table has no column ") + Name);
}

std::string THistoryReader::Text(std::uint16_t Field, std::size_t Capacity) const
{
    std::fill(FValue.begin(), FValue.end(), 0);
    if (FCursor->RecordFormat().GetField(Field, FRow, std::span(FValue).first(Capacity))) return {};
    const auto End = FValue.begin() + static_cast<std::ptrdiff_t>(Capacity);
    return {FValue.begin(), std::find(FValue.begin(), End, 0)};
}

bool THistoryReader::ReadSlice(std::size_t Rows, std::vector<THistoryPoint>& Into)
{
    for (std::size_t I = 0; I < Rows && !FDone; ++I) {
        if (FCursor->GetNextRecord(FRow) != cairn::ReadOK) {
            FDone = true;
            break;
        }
        ++FRowsRead;
        std::uint8_t Stamp[8] = {};
        if (FCursor->RecordFormat().GetField(FTimestamp, FRow, Stamp)) continue;
        const double When = cairn::GetDouble(Stamp);
        if (When < FQuery.From || When > FQuery.To) continue;
        if (Text(FHost, HostCapacity) != FQuery.Host) continue;
        std::uint8_t Time[4] = {};
        const bool NoTime = FCursor->RecordFormat().GetField(FRoundTrip, FRow, Time);
        const std::string Status = Text(FStatus, StatusCapacity);
        const bool Echo = Status == "Echo" || Status == "TcpOpen";
        Into.push_back({When, {Echo, NoTime ? 0.0 : static_cast<double>(cairn::GetI32(Time))}});
    }
    return !FDone;
}

}  // namespace harrowmark::app
