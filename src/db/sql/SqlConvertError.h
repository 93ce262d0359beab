#pragma once
// The conversion error of a number in a statement ("'<text>' is not a valid
// integer value"): a conversion error, not an engine error, that keeps where
// the number stands in the script, so that a tool can point at it.

#include "db/engine/cairneng.h"

#include <cstdint>
#include <string>

namespace cairn {

class ESqlConvertError : public EConvertError {
public:
    ESqlConvertError(const std::string& Message, std::uint32_t Line, std::uint32_t Column)
        : EConvertError(Message), FLine(Line), FColumn(Column)
    {
    }
    std::uint32_t Line() const { return FLine; }
    std::uint32_t Column() const { return FColumn; }

private:
    std::uint32_t FLine;
    std::uint32_t FColumn;
};

}  // namespace cairn
