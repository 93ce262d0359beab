#pragma once
// The names that fill the error texts this layer raises.

#include <string>

#include "db/engine/core/ErrorNames.h"

namespace cairn {

inline TErrorNames TableErrorNames(const std::string& table)
{
    TErrorNames names;
    names.TableName = table;
    return names;
}

inline TErrorNames FieldErrorNames(const std::string& table, const std::string& field)
{
    TErrorNames names;
    names.TableName = table;
    names.FieldName = field;
    return names;
}

}  // namespace cairn
