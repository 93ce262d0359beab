// cairn-check FOLDER/TABLE [--password TEXT] [--repair]
//
// The engine's integrity check of one table: the header checks of the data,
// index and BLOB files, then every structure (the free-record chain, every
// index tree and the free-page chain, every active record's keys, the BLOB
// chains, the record hashes). Prints one line per finding. Exit status 0
// when nothing was found, 1 when something was, 2 when the table cannot be
// opened (the reason on standard error) or the usage is wrong. It only reads,
// unless --repair asks it to repair the table first (its findings printed
// as the repair makes them, then those of the check that follows: the exit
// status is the check's). A table in use is read under its read lock in
// short steps (LiveCheck.h); a damaged lock file of the folder is a finding,
// and --repair rebuilds it first while no program has the folder open.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "LiveCheck.h"
#include "TableCheck.h"
#include "db/engine/data/ReadOnlyTable.h"
#include "db/engine/session/LockFileCreation.h"
#include "platform/Latin1Text.h"

namespace cairn::check {

namespace {

constexpr const char* Usage = "usage: cairn-check FOLDER/TABLE [--password TEXT] [--repair]\n";

// Opening the table is the check's first read: what it raises on a table
// that stayed as it was means the table cannot be checked.
struct ECannotOpen : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int Check(const std::string& TablePath, const std::string* Password)
{
    PlayBackJournal(TablePath, Password);
    TDataEngine Engine;
    TLiveCheck Live(Engine, TablePath);
    Engine.Initialize();
    Live.OpenFolder();
    TFindings Findings;
    try {
        Findings = Live.Run([&] {
            TReadOnlyTable Table(Engine, TablePath);
            try {
                Table.Open(Password);
            } catch (const std::exception& E) {
                throw ECannotOpen(E.what());
            }
            TFindings Found = CheckTable(Engine, Table.DataFile(), TablePath);
            Table.DataFile().CloseFile();
            return Found;
        });
    } catch (const ECannotOpen& E) {
        std::cerr << E.what() << '\n';
        return 2;
    }
    for (const std::string& Finding : Findings) std::cout << Finding << '\n';
    return Findings.empty() ? 0 : 1;
}

// --repair's first step: a damaged lock file is made anew, as the first open
// of the folder would make it. False (the reason on standard error) when it
// cannot be.
bool RepairLockFile(const std::string& TablePath)
{
    TDataEngine Engine;
    TLiveCheck Live(Engine, TablePath);
    Engine.Initialize();
    Live.OpenFolder();
    if (Live.Run([] { return TFindings{}; }).empty()) return true;
    const std::filesystem::path Path(TablePath);
    const std::string Folder = Path.has_parent_path() ? Path.parent_path().string() + "/" : "";
    const int Error = RebuildLockFile(Engine, Folder);
    if (Error == 0) {
        std::cout << "Lock file " << Folder << Engine.FLockFileName << " rebuilt\n";
        return true;
    }
    std::cerr << "The lock file " << Folder << Engine.FLockFileName << " cannot be rebuilt: "
              << (Error == EWOULDBLOCK ? "a program has the folder open; stop it and run the repair again"
                                       : std::strerror(Error))
              << '\n';
    return false;
}

}  // namespace

}  // namespace cairn::check

int main(int argc, char** argv)
{
    const std::vector<std::string> Args(argv + 1, argv + argc);
    std::string TablePath, Password;
    bool HasPassword = false, Repair = false;
    for (std::size_t i = 0; i < Args.size(); ++i) {
        if (Args[i] == "--password" && i + 1 < Args.size()) {
            // Typed on a UTF-8 terminal; the engine keys with ISO-8859-1.
            Password = harrowmark::platform::Utf8ToLatin1(Args[++i]);
            HasPassword = true;
        } else if (Args[i] == "--repair") {
            Repair = true;
        } else if (!Args[i].empty() && Args[i][0] != '-' && TablePath.empty()) {
            TablePath = Args[i];
        } else {
            std::cerr << cairn::check::Usage;
            return 2;
        }
    }
    if (TablePath.empty()) {
        std::cerr << cairn::check::Usage;
        return 2;
    }
    try {
        if (Repair && !cairn::check::RepairLockFile(cairn::TablePathArgument(TablePath))) return 2;
        if (Repair && cairn::check::RepairTable(cairn::TablePathArgument(TablePath), HasPassword ? &Password : nullptr) != 0)
            return 2;
        return cairn::check::Check(cairn::TablePathArgument(TablePath), HasPassword ? &Password : nullptr);
    } catch (const std::exception& E) {
        std::cerr << E.what() << '\n';
        return 2;
    }
}
