#pragma once
// What TDataCursor::ExportTable writes: the target file and the form of its
// delimited text.

#include "db/engine/data/DateTimePattern.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cairn {

struct TExportSettings {
    // Used as written: a relative name is relative to the current folder.
    std::string FileName;
    char Delimiter = ',';
    // A first line with the exported columns' names.
    bool Headers = false;
    // The columns in this order (names compared without regard to case);
    // none: every column in table order.
    std::optional<std::vector<std::string>> Columns;
    std::string DateFormat = "yyyy-mm-dd";
    std::string TimeFormat = "hh:mm:ss.zzz ampm";
    // Written in place of the point of FLOAT, MONEY and DECIMAL values.
    char DecSeparator = '.';
    TTimeTexts TimeTexts = harrowmark::platform::UserLocaleTimeTexts();
    // Percent of the records written so far, in the session's progress steps.
    std::function<void(int PercentDone)> OnProgress;
};

}  // namespace cairn
