#pragma once
// The log table's time stamps as text, local time as the table keeps it:
// "yyyy-mm-dd hh:mm:ss" out, and in the same with a 'T' or a space between
// date and time, the seconds or the whole time left out.

#include <optional>
#include <string>

namespace harrowmark::app {

// None when Text is no such date and time.
std::optional<double> ParseHistoryTime(const std::string& Text);
std::string HistoryTimeText(double Stamp);
// A duration as "1d 02:03:04", "02:03:04" or "3.5 s".
std::string DurationText(double Ms);
// The table stamp of this moment.
double HistoryNow();

}  // namespace harrowmark::app
