#pragma once
// A UTC date and time as text, by arithmetic alone: no locale, no time zone
// files and no allocation, so a signal handler may call it.

namespace harrowmark::app {

// "YYYY-MM-DD HH:MM:SS UTC" and its terminating zero.
inline constexpr int UtcTimeTextSize = 24;

// Writes the text for Seconds since 1970-01-01 00:00:00 UTC into Text.
void FormatUtcTime(long long Seconds, char (&Text)[UtcTimeTextSize]) noexcept;

}  // namespace harrowmark::app
