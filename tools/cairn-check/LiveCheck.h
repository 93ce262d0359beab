#pragma once
// cairn-check of a table that programs may be using at the same time.
//
// Every read of the table's files is made under the table's read lock, taken
// in short steps: after each step the lock is given back for a moment, so a
// writer waits at most one step. The data file's header, read again at each
// step, tells whether the table changed since the check began; the findings
// of a check during which it changed are dropped and the check run again
// (after a few such runs, one run holds the read lock throughout), so a sound
// table in use is never reported damaged.
//
// The folder's lock file is checked on the way: a damaged one is a finding
// of its own, and the table is then read without locks, as nobody can lock.

#include <functional>
#include <memory>
#include <string>

#include "TableCheck.h"

namespace cairn::check {

class TLiveCheck {
public:
    // Routes the engine's files through the step-wise reading; before the
    // engine is initialised. TablePath is FOLDER/TABLE.
    TLiveCheck(TDataEngine& Engine, const std::string& TablePath);
    ~TLiveCheck();
    TLiveCheck(const TLiveCheck&) = delete;
    TLiveCheck& operator=(const TLiveCheck&) = delete;

    // Opens the folder (after Engine.Initialize()); the lock file's finding
    // is kept for Run's result.
    void OpenFolder();

    // Runs Check (which opens the table's files itself and returns its
    // findings) until it ran while the table stayed as it was; the lock
    // file's finding comes first. What Check raises on a table that did not
    // change passes on.
    TFindings Run(const std::function<TFindings()>& Check);

    // The lock file's finding for a folder whose lock file is damaged
    // (Reason: the engine's error), with the way out.
    static std::string LockFileFinding(const std::string& LockFile, const std::string& Reason);

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

}  // namespace cairn::check
