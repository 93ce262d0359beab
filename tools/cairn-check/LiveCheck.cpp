/*
 * Lets a table be checked while other programs write to it, by slicing the reads into short turns
 * under its read lock. TLiveCheck puts a file system of its own beneath the engine, which wraps
 * the table's files so that their reads first ask one shared TStepLock. That object decides when
 * to let go of the lock, and compares the data header once it holds it again. Run repeats the
 * whole check as long as the header came back different. OpenFolder has to come before Run, as it
 * supplies the locks that Run uses.
 */
#include "LiveCheck.h"

#include <chrono>
#include <filesystem>

#include "db/engine/core/CairnEngineError.h"
#include "db/engine/core/ErrorCodes.h"
#include "db/engine/file/FileRegistry.h"
#include "db/engine/session/DataDirectory.h"
#include "db/engine/session/DataDirectoryLocks.h"
#include "db/engine/session/DataSession.h"
#include "platform/Clock.h"
#include "platform/files/ForwardingFileSystem.h"

namespace cairn::check {

namespace platform = harrowmark::platform;

namespace {

using TClock = std::chrono::steady_clock;

// How long one step holds the read lock, and how long it lets go between
// steps: long enough for a writer retrying every few milliseconds.
constexpr auto StepTime = std::chrono::milliseconds(25);
constexpr std::uint32_t PauseMs = 10;
// Runs during which the table changed before one run holds the lock throughout.
constexpr int SteppedRuns = 4;
constexpr std::size_t HeaderBytes = 512;

bool EndsWith(const std::string& Text, const std::string& End)
{
    // The size test comes first, as the unsigned subtraction would wrap for a text shorter than
    // End.
    return Text.size() >= End.size() && Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

}  // namespace

// The read lock taken in steps, and what the data header was when it began.
class TStepLock {
public:
    TStepLock(platform::TFileSystem& System, std::string DataPath) : FSystem(System), FDataPath(std::move(DataPath)) {}

    // Table may be null, when the lock file is damaged: nothing is locked then, and the run never
    // counts as changed.
    void Begin(TDataTableLocks* Table, bool Stepped)
    {
        FTable = Table;
        FStepped = Stepped;
        FChanged = false;
        Lock();
        // Read only after the lock is held, so that no writer is halfway through the header all
        // later steps are compared with.
        FHeader = Header();
    }

    void End()
    {
        // BeforeRead takes the lock again even when it finds a change, so exactly one unlock is
        // due here.
        if (FTable) FTable->ReadUnlock();
    }

    // Before each read of a table file. False once the table has changed:
    // the read need not be made, the run's findings are dropped anyway.
    bool BeforeRead()
    {
        if (FChanged) return false;
        // An unstepped run never lets go, so FChanged stays false and its result is final.
        if (!FTable || !FStepped || TClock::now() - FSince < StepTime) return true;
        FTable->ReadUnlock();
        platform::SystemClock().Sleep(PauseMs);
        Lock();
        // Compared under the new lock: an equal header then still holds for the read that follows.
        FChanged = Header() != FHeader;
        return !FChanged;
    }

    bool Changed() const { return FChanged; }

private:
    void Lock()
    {
        if (FTable) FTable->ReadLock();
        // Timed from when the lock is granted, so waiting for a writer does not use up the step.
        FSince = TClock::now();
    }

    std::vector<std::uint8_t> Header()
    {
        std::vector<std::uint8_t> Bytes(HeaderBytes);
        int Error = 0;
        platform::TFileOpenOptions Options;
        Options.Access = platform::TFileAccess::Read;
        const std::unique_ptr<platform::TFile> File = FSystem.Open(FDataPath, Options, Error);
        const platform::TFileResult Read = File ? File->ReadAt(0, Bytes.data(), Bytes.size()) : platform::TFileResult{};
        // Cut to what was read, so a header of another length also compares unequal.
        Bytes.resize(static_cast<std::size_t>(Read.Value));
        return Bytes;
    }

    // The system's own files, not the stepped ones: reading the header must not lead back into
    // BeforeRead.
    platform::TFileSystem& FSystem;
    std::string FDataPath;
    TDataTableLocks* FTable = nullptr;
    bool FStepped = true;
    bool FChanged = false;
    std::vector<std::uint8_t> FHeader;
    TClock::time_point FSince;
};

namespace {

class TSteppedFile final : public platform::TForwardingFile {
public:
    TSteppedFile(std::unique_ptr<platform::TFile> Target, TStepLock& Steps)
        : TForwardingFile(std::move(Target)), FSteps(Steps)
    {
    }
    platform::TFileResult ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Count) override
    {
        // The error ends the read without touching the file; whatever the check makes of it, Run
        // drops, since Changed is true by then.
        if (!FSteps.BeforeRead()) return {0, EIO};
        return FTarget->ReadAt(Offset, Buffer, Count);
    }

private:
    TStepLock& FSteps;
};

// The table's files read in steps; the lock file and everything else as it is.
class TSteppedFileSystem final : public platform::TForwardingFileSystem {
public:
    TSteppedFileSystem(platform::TFileSystem& Target, TStepLock& Steps, std::vector<std::string> Extensions)
        : TForwardingFileSystem(Target), FSteps(Steps), FExtensions(std::move(Extensions))
    {
    }
    std::unique_ptr<platform::TFile> Open(const std::string& Path, const platform::TFileOpenOptions& Options,
                                          int& Error) override
    {
        std::unique_ptr<platform::TFile> File = FTarget.Open(Path, Options, Error);
        for (const std::string& Extension : FExtensions) {
            if (File && EndsWith(Path, Extension)) return std::make_unique<TSteppedFile>(std::move(File), FSteps);
        }
        return File;
    }

private:
    TStepLock& FSteps;
    std::vector<std::string> FExtensions;
};

}  // namespace

struct TLiveCheck::TState {
    TState(TDataEngine& AnEngine, const std::string& TablePath)
        : Engine(AnEngine), Path(TablePath),
          Steps(platform::SystemFileSystem(), TablePath + AnEngine.FDataExtension),
          Files(platform::SystemFileSystem(), Steps,
                {AnEngine.FDataExtension, AnEngine.FIndexExtension, AnEngine.FBlobExtension})
    {
    }
    TDataEngine& Engine;
    std::filesystem::path Path;
    // Declared before Files, which keeps a reference to it.
    TStepLock Steps;
    TSteppedFileSystem Files;
    TDataTableLocks* Table = nullptr;
    std::string LockFileFinding;
};

TLiveCheck::TLiveCheck(TDataEngine& Engine, const std::string& TablePath)
    : FState(std::make_unique<TState>(Engine, TablePath))
{
    Engine.Service<TFileRegistry>().SetFileSystem(FState->Files);
}

// Defined here because TState is complete only in this file.
TLiveCheck::~TLiveCheck() = default;

std::string TLiveCheck::LockFileFinding(const std::string& LockFile, const std::string& Reason)
{
    return "Lock file " + LockFile + " is damaged (" + Reason +
           "): no program can open the folder's tables; cairn-check --repair rebuilds it";
}

void TLiveCheck::OpenFolder()
{
    TDataEngine& Engine = FState->Engine;
    // "data/orders" gives "data/", a bare "orders" gives an empty folder.
    const std::string Folder = FState->Path.has_parent_path() ? FState->Path.parent_path().string() + "/" : "";
    try {
        auto& Session = Engine.StartDataSession<TDataSession>(Engine);
        TDataDirectory& Directory = Session.OpenDataDirectory("check", Folder, false);
        FState->Table = &Directory.Locks().AddDataTable(FState->Path.filename().string());
    } catch (const ECairnEngineError& Error) {
        // Only a bad signature becomes a finding; Table then stays null and the check runs without
        // locks. Other errors pass on.
        if (Error.ErrorCode() != CAIRN_BADSIGNATURE) throw;
        FState->LockFileFinding = LockFileFinding(Folder + Engine.FLockFileName, Error.what());
    }
}

TFindings TLiveCheck::Run(const std::function<TFindings()>& Check)
{
    TFindings Findings;
    for (int RunNumber = 0;; ++RunNumber) {
        TStepLock& Steps = FState->Steps;
        // Runs 0 to 3 are stepped; run 4 holds the lock throughout and cannot see a change, so the
        // loop ends there at the latest.
        Steps.Begin(FState->Table, RunNumber < SteppedRuns);
        try {
            Findings = Check();
        } catch (...) {
            Steps.End();
            // An exception may come from reads on both sides of a change, so it counts only if the
            // table stayed the same.
            if (Steps.Changed()) continue;
            throw;
        }
        Steps.End();
        if (!Steps.Changed()) break;
    }
    // Added after the loop, so that repeated runs neither lose nor double it.
    if (!FState->LockFileFinding.empty()) Findings.insert(Findings.begin(), FState->LockFileFinding);
    return Findings;
}

}  // namespace cairn::check
