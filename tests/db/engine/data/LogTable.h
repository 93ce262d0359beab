/*
 * Supplies unvalidated field definitions for the log table and for extra test columns; offsets and
 * data sizes are not set here and have to come from ValidateFieldDefinitions before a record
 * format can use them.
 */
#pragma once
// The application's log table as table creation defines it, for tests.

#include <string>
#include <vector>

#include "db/engine/data/DataTypes.h"
#include "db/engine/data/FieldDefinition.h"

namespace cairn::test {

// Length matters for types sized by their definition, such as TypeChar; the fixed-size ones leave
// it 0.
inline TFieldDefinition MakeField(std::uint16_t number, std::string name, std::uint8_t type,
                                  std::uint8_t subType = 0, std::uint16_t length = 0)
{
    TFieldDefinition field;
    field.FieldNum = number;
    field.FieldName = std::move(name);
    field.DataType = type;
    field.SubType = subType;
    field.Length = length;
    return field;
}

// Six columns, as first created; withStatus adds the two later columns.
inline std::vector<TFieldDefinition> LogTableFields(bool withStatus = false)
{
    std::vector<TFieldDefinition> fields = {
        MakeField(1, "Id", TypeInteger, SubTypeAutoInc),
        MakeField(2, "Timestamp", TypeTimestamp),
        MakeField(3, "Host", TypeChar, 0, 30),
        MakeField(4, "FromIpAddress", TypeChar, 0, 15),
        MakeField(5, "MsRoundTripTime", TypeInteger),
        MakeField(6, "BytesReceived", TypeInteger),
    };
    fields[1].Default = "CURRENT_TIMESTAMP";
    // These take numbers 7 and 8, so a caller that appends its own field 7 has to leave withStatus
    // false.
    if (withStatus) {
        fields.push_back(MakeField(7, "Status", TypeChar, 0, 10));
        fields.push_back(MakeField(8, "ToIPAddress", TypeChar, 0, 15));
    }
    return fields;
}

}  // namespace cairn::test
