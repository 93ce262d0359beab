/*
 * Converts between the log's millisecond stamps and text, and writes durations. Parsing and
 * formatting both go through a day number and the milliseconds within that day, which the engine's
 * calendar functions turn into date and time parts.
 */
#include "app/history/HistoryTime.h"

#include "app/history/HistoryReader.h"
#include "db/engine/cairneng.h"

#include <cmath>
#include <cstdio>

namespace harrowmark::app {

std::optional<double> ParseHistoryTime(const std::string& Text)
{
    cairn::TDateParts Date;
    cairn::TTimeParts Time;
    char Between = ' ';
    int Used = 0;
    // Each %n stores the characters consumed so far without counting toward Read, and stands where
    // the text may end. "2024-03-05 14:30" gives Read 6 and Used 16, its full length; anything
    // trailing makes the two lengths differ.
    const int Read = std::sscanf(Text.c_str(), "%4d-%2d-%2d%n%c%2d:%2d%n:%2d%n", &Date.Year, &Date.Month, &Date.Day,
                                 &Used, &Between, &Time.Hour, &Time.Minute, &Used, &Time.Second, &Used);
    const bool Whole = static_cast<std::size_t>(Used) == Text.size();
    // A Read of 4 or 5 is a time that breaks off before its minutes.
    if (Read < 3 || (Read > 3 && Read < 6) || !Whole || (Read > 3 && Between != ' ' && Between != 'T')) return {};
    if (!cairn::IsValidDate(Date) || !cairn::IsValidTime(Time)) return {};
    return HistoryStamp(cairn::DayNumberFromDate(Date), cairn::MsFromTime(Time));
}

std::string HistoryTimeText(double Stamp)
{
    // Floor rather than truncation keeps the time of day from going negative before day 0: a stamp
    // of -1 gives day -1 and MsPerDay - 1.
    const auto Day = static_cast<std::int32_t>(std::floor(Stamp / MsPerDay));
    const auto Ms = static_cast<std::int32_t>(Stamp - Day * MsPerDay);
    const auto Date = cairn::DateFromDayNumber(Day).value_or(cairn::TDateParts{});
    const auto Time = cairn::TimeFromMs(Ms).value_or(cairn::TTimeParts{});
    char Out[32];
    std::snprintf(Out, sizeof Out, "%04d-%02d-%02d %02d:%02d:%02d", Date.Year, Date.Month, Date.Day, Time.Hour,
                  Time.Minute, Time.Second);
    return Out;
}

std::string DurationText(double Ms)
{
    char Out[48];
    if (Ms < 60000) {
        std::snprintf(Out, sizeof Out, "%.1f s", Ms / 1000);
        return Out;
    }
    // Rounded once to whole seconds, so that the parts agree: 90061000 ms is 90061 s, "1d
    // 01:01:01".
    const auto Seconds = static_cast<long long>(std::llround(Ms / 1000));
    const long long Days = Seconds / 86400;
    const int H = static_cast<int>(Seconds / 3600 % 24), M = static_cast<int>(Seconds / 60 % 60),
              S = static_cast<int>(Seconds % 60);
    if (Days) std::snprintf(Out, sizeof Out, "%lldd %02d:%02d:%02d", Days, H, M, S);
    else std::snprintf(Out, sizeof Out, "%02d:%02d:%02d", H, M, S);
    return Out;
}

double HistoryNow()
{
    return cairn::TimeStampFromDateTime(cairn::LocalNow());
}

}  // namespace harrowmark::app
