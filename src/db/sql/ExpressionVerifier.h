#pragma once
// Checks on parsed tokens that the grammar alone cannot make: the kind of
// token a place needs and the dimensions of a data type. Errors point at the
// token's own line and column.

#include "db/sql/ExpToken.h"
#include "db/sql/SqlErrorSource.h"

#include <string_view>

namespace cairn {

class TExpressionVerifier : public TSqlErrorSource {
public:
    using TSqlErrorSource::TSqlErrorSource;

    // "Expected <Kinds> but instead found <literal>" at the token.
    [[noreturn]] void ErrorExpectedKind(std::string_view Kinds, const TExpToken& Token) const;

    // An unqualified column reference.
    void VerifyColumnName(const TExpToken& Token) const;
    // A constant of the String type with at least one character.
    void VerifyCharacterConstant(const TExpToken& Token) const;
    // Checks the arguments of a parsed data type and sets the token's
    // FDataSize to the length and FDataDecimals to the scale.
    void VerifyDataTypeToken(TExpToken& Token) const;
};

}  // namespace cairn
