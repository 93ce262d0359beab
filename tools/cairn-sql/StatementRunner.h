#pragma once
// Runs cairn-sql's statements, one at a time, in one session on FOLDER, the
// way the query component does: each is prepared and executed only after the
// one before it ran, so it sees what that one did.
//
// After a statement one line "<STATEMENT>: <n> rows affected" goes to
// standard output, or to standard error when the statement's own output went
// to standard output (an EXPORT TABLE TO STDOUT), so that a pipe gets the
// export alone. An ALTER TABLE that would lose rows or values fails unless
// data loss is accepted; what it then lost goes to standard error.
// START TRANSACTION, COMMIT and ROLLBACK print their name alone. A statement
// failing inside a transaction rolls it back, which goes to standard error.

#include "Options.h"
#include "ResultSink.h"
#include "StatementStream.h"

#include "db/engine/core/DataEngine.h"

#include <memory>
#include <string>

namespace cairn {
class TDataDirectory;
class TDataSession;
}  // namespace cairn

namespace cairnsql {

class TStatementRunner {
public:
    // Password: ISO-8859-1, none when empty.
    TStatementRunner(const TOptions& Options, TFormat Format, std::string Password);
    ~TStatementRunner();
    TStatementRunner(const TStatementRunner&) = delete;
    TStatementRunner& operator=(const TStatementRunner&) = delete;

    // Raises the engine's error (a parse error with its place in the input),
    // cairn::EInterrupted when a signal stopped it, EOutputClosed when
    // standard output went away.
    void Run(const TStatement& Statement);
    // What an ALTER TABLE that failed for the data it would lose would have
    // lost (ISO-8859-1), empty after any other failure.
    const std::string& RefusedLosses() const { return FRefusedLosses; }
    // The last statement run opened a transaction (START TRANSACTION).
    bool Started() const { return FStarted; }
    // A transaction is open; rolls it back (never raises).
    bool InTransaction() const;
    void RollBack();
    cairn::TDataEngine& Engine() { return FEngine; }

private:
    void Execute(const TStatement& Statement);

    const TOptions& FOptions;
    TFormat FFormat;
    cairn::TDataEngine FEngine;
    cairn::TDataSession* FSession = nullptr;
    cairn::TDataDirectory* FDirectory = nullptr;
    std::string FRefusedLosses;
    // The statement running wrote to standard output.
    bool FWroteOutput = false;
    bool FStarted = false;
};

}  // namespace cairnsql
