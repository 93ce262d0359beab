#pragma once
// Where a query's result goes in cairn-sql: the columns once (name and kind),
// then each row as it is found, then the end. A sink holds no more than a
// bounded number of rows, so a result of any length streams through it.
//
// Texts are ISO-8859-1, values in the engine's fixed literal forms (dates
// 2013-05-07, times on the 24-hour clock, Booleans True/False, numbers with
// a '.'); a sink writes them as UTF-8.

#include "Options.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cairnsql {

enum class TColumnKind { Text,
                         Number,
                         Boolean,
                         Temporal };

struct TResultColumn {
    std::string Name;
    TColumnKind Kind = TColumnKind::Text;
};

// A value: its text, or none for null.
using TResultValue = std::optional<std::string>;

class TResultSink {
public:
    virtual ~TResultSink() = default;
    virtual void Begin(const std::vector<TResultColumn>& Columns) = 0;
    // One value per column. False when the output has gone (a closed pipe):
    // the query then stops.
    virtual bool Row(const std::vector<TResultValue>& Values) = 0;
    virtual void End() = 0;
};

// The sink that writes Format to Out.
std::unique_ptr<TResultSink> MakeResultSink(TFormat Format, std::ostream& Out);

}  // namespace cairnsql
