#pragma once
// A node of a parsed expression. The table statements use only names,
// constants, parameters and the argument lists of data types and functions.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cairn {

enum class TExpTokenType : std::uint8_t {
    etNULL,
    etUNARY,
    etBINARY,
    etCOMPARE,
    etEXTBINARY,
    etFIELD,
    etCONST,
    etTUPLE,
    etFUNC
};

class TExpToken {
public:
    std::string FTokenLiteral;  // the token as written
    TExpTokenType FTokenType = TExpTokenType::etNULL;
    std::string FTableName;  // of a qualified name (table.column)
    std::string FFieldName;  // of a column reference, blanks trimmed
    std::string FValue;      // of a constant, as text (a character constant: its character)
    bool FIsNull = false;
    bool FIsParameter = false;   // a '?' whose value is bound later
    std::uint8_t FDataType = 0;  // of a constant, or the type a data-type expression named
    std::uint8_t FSubType = 0;
    std::int32_t FDataSize = 0;
    std::uint8_t FDataDecimals = 0;
    std::uint32_t FLine = 0;  // where the token was written
    std::uint32_t FColumn = 0;
    std::vector<std::unique_ptr<TExpToken>> FArgumentExpTokens;

    bool IsIntegerConstant() const;
};

}  // namespace cairn
