#pragma once
// What the lexer and the verifier share for raising parse errors: the code,
// the names that go with it and the phrase that ends every message (the
// statement's leading keywords and " SQL statement").

#include "db/engine/cairneng.h"

#include <cstdint>
#include <string>

namespace cairn {

class TSqlErrorSource {
public:
    explicit TSqlErrorSource(TDataEngine& Engine) : FEngine(Engine) {}

    std::uint16_t FErrorCode = CAIRN_SQLPARSE;
    std::string FErrorDBName;
    std::string FErrorTableName;
    std::string FErrorContext = "SQL statement";

    // Raises FErrorCode with Message + " in " + FErrorContext at Line, Column.
    [[noreturn]] void Error(const std::string& Message, std::uint32_t Line, std::uint32_t Column) const;
    // Raises the execution error (11950) for a fault found while rows are
    // read: Message + " at line L, column C in " + FErrorContext, the
    // position also in the error's names.
    [[noreturn]] void ExecutionError(const std::string& Message, std::uint32_t Line, std::uint32_t Column) const;

protected:
    TDataEngine& FEngine;
};

}  // namespace cairn
