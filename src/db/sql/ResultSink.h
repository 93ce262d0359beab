#pragma once
// Where a SELECT delivers its result: the columns once, then each row as
// it is found (nothing is gathered for the sink), then the end. A sink that
// returns false from Row ends the query early; the query then reports the
// rows delivered so far.

#include "db/sql/SqlValue.h"

#include <string>
#include <vector>

namespace cairn {

struct TResultColumn {
    std::string Name;
    TValueKind Kind = TValueKind::Null;
};

class TResultSink {
public:
    virtual ~TResultSink() = default;
    virtual void Begin(const std::vector<TResultColumn>& Columns) = 0;
    virtual bool Row(const std::vector<TSqlValue>& Values) = 0;
    virtual void End() {}
};

}  // namespace cairn
