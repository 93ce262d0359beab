/*
 * Builds a log table on disk and fills it row by row from a function the caller supplies. The
 * table is defined from the shared list of log fields, created, closed, and then opened again
 * through a cursor that appends the records. Column numbers are looked up by name in the opened
 * table, so the filling works whichever columns were left out. GeneratedRow supplies a repeatable
 * pattern of rows that depends on nothing but the row's index.
 */
#include "HistoryTable.h"

#include "app/history/HistoryReader.h"
#include "db/components/CairnDatabase.h"
#include "db/components/CairnSession.h"
#include "db/engine/cursor/DataCursor.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DateTimeCodec.h"
#include "db/engine/data/LogTable.h"
#include "db/engine/session/DataSession.h"
#include "db/engine/table/DirectoryTables.h"

#include <algorithm>

namespace harrowmark::app::testing {

THistoryTable::THistoryTable(const std::string& Folder)
    : FFolder(Folder), FDatabase(&cairn::DefaultSession().OpenDatabase(Folder))
{
}

// Closing comes first, so this object's own hold on the database is given up before the folder's
// unused one is freed.
THistoryTable::~THistoryTable()
{
    cairn::DefaultSession().CloseDatabase(*FDatabase);
    cairn::DefaultSession().FreeUnusedTemporary(FFolder);
}

cairn::TDataDirectory& THistoryTable::Directory()
{
    return FDatabase->DataDirectory();
}

void THistoryTable::Create(std::size_t Count, const std::function<THistoryRow(std::size_t)>& Row,
                           const std::vector<std::string>& LeaveOut, std::uint16_t HostWidth)
{
    cairn::TTableDefinition Definition;
    for (const auto& Field : cairn::test::LogTableFields(true)) {
        if (std::find(LeaveOut.begin(), LeaveOut.end(), Field.FieldName) != LeaveOut.end()) continue;
        Definition.Fields.push_back(Field);
        // Numbered after the push, so the columns kept run from 1 without holes: with the first
        // one left out, the second becomes number 1.
        Definition.Fields.back().FieldNum = static_cast<std::uint16_t>(Definition.Fields.size());
        if (Field.FieldName == "Host") Definition.Fields.back().Length = HostWidth;
    }
    cairn::CloseDataTable(Directory(), cairn::CreateDataTable(Directory(), "harrowmark", false, Definition), false);
    cairn::TDataCursor Cursor(Directory());
    Cursor.SetTableName("harrowmark");
    Cursor.OpenCursor();
    const auto Number = [&Cursor](const char* Name) -> std::uint16_t {
        for (const auto& Field : Cursor.FieldDefinitions())
            if (Field.FieldName == Name) return Field.FieldNum;
        // Columns are numbered from 1, so 0 can stand for a column that was left out; the loop
        // below skips its value.
        return 0;
    };
    const std::uint16_t Stamp = Number("Timestamp"), Host = Number("Host"), Time = Number("MsRoundTripTime"),
                        Status = Number("Status");
    std::vector<std::uint8_t> Record(Cursor.RecordSize());
    for (std::size_t I = 0; I < Count; ++I) {
        const THistoryRow R = Row(I);
        Cursor.InitRecord(Record);
        // One buffer serves both numbers: the stamp fills all eight bytes, the round trip only the
        // first four, hence the shorter span.
        std::uint8_t Value[8];
        cairn::PutDouble(Value, R.Stamp);
        if (Stamp) Cursor.RecordFormat().PutField(Stamp, Record, Value);
        cairn::PutI32(Value, R.MsRoundTripTime);
        if (Time) Cursor.RecordFormat().PutField(Time, Record, std::span(Value, 4));
        const auto Text = [](const std::string& S) { return std::span(reinterpret_cast<const std::uint8_t*>(S.data()), S.size()); };
        if (Host) Cursor.RecordFormat().PutField(Host, Record, Text(R.Host));
        if (Status) Cursor.RecordFormat().PutField(Status, Record, Text(R.Status));
        Cursor.AppendRecord(Record);
    }
    Cursor.CloseCursor();
}

double DayStart()
{
    const auto Day = cairn::DayNumberFromDate({2026, 12, 14});
    return HistoryStamp(Day, 0);
}

THistoryRow GeneratedRow(std::size_t I)
{
    const bool Lost = I % 50 == 49;
    const bool SlowHour = I % 86400 >= 6 * 3600 && I % 86400 < 7 * 3600;
    // A loss outranks the slow hour. Row 3 takes 20 + 21 mod 10 = 21 ms, row 21600 takes 120 ms,
    // and row 21649, in the slow hour too, keeps 4000 ms.
    const auto Time = static_cast<std::int32_t>(Lost ? 4000 : (SlowHour ? 120 : 20 + static_cast<int>(I * 7 % 10)));
    return {DayStart() + static_cast<double>(I) * 1000, I % 7 == 3 ? "b.example" : "a.example",
            Lost ? "TimeOut" : "Echo", Time};
}

}  // namespace harrowmark::app::testing
