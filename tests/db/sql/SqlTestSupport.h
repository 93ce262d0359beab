#pragma once
// Preparing whole scripts the way a query runs them: split, then prepare each
// statement at its own position, stopping at the first failure.

#include "db/sql/cairnsq.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace cairn::test {

inline constexpr const char* TestDatabase = "Logs";

inline std::vector<std::unique_ptr<TQueryStatement>> PrepareScript(TDataEngine& Engine, std::string_view Script)
{
    std::vector<std::unique_ptr<TQueryStatement>> statements;
    for (const TScriptStatement& part : SplitScript(Script)) {
        auto statement = std::make_unique<TQueryStatement>(Engine, TestDatabase);
        statement->PrepareStatement(part.Text, part.Line, part.Column);
        statements.push_back(std::move(statement));
    }
    return statements;
}

// The one statement a script holds, parsed.
inline std::unique_ptr<TQueryStatement> PrepareOne(TDataEngine& Engine, std::string_view Script)
{
    auto statements = PrepareScript(Engine, Script);
    EXPECT_EQ(statements.size(), 1u) << Script;
    return statements.empty() ? nullptr : std::move(statements.front());
}

// The engine error preparing the script raises, if any.
inline std::optional<ECairnEngineError> PrepareError(TDataEngine& Engine, std::string_view Script)
{
    try {
        PrepareScript(Engine, Script);
    } catch (const ECairnEngineError& error) {
        return error;
    }
    return std::nullopt;
}

class SqlTest : public ::testing::Test {
protected:
    void SetUp() override { FEngine.Initialize(); }
    TDataEngine FEngine;
};

}  // namespace cairn::test
