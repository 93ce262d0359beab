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
// status is the check's).

#include <iostream>
#include <string>
#include <vector>

#include "TableCheck.h"
#include "db/engine/data/ReadOnlyTable.h"
#include "platform/Latin1Text.h"

namespace cairn::check {

namespace {

constexpr const char* Usage = "usage: cairn-check FOLDER/TABLE [--password TEXT] [--repair]\n";

int Check(const std::string& TablePath, const std::string* Password)
{
    PlayBackJournal(TablePath, Password);
    TDataEngine Engine;
    Engine.Initialize();
    TReadOnlyTable Table(Engine, TablePath);
    TDataFile& DataFile = Table.DataFile();
    try {
        Table.Open(Password);
    } catch (const std::exception& E) {
        std::cerr << E.what() << '\n';
        return 2;
    }
    const TFindings Findings = CheckTable(Engine, DataFile, TablePath);
    DataFile.CloseFile();
    for (const std::string& Finding : Findings) std::cout << Finding << '\n';
    return Findings.empty() ? 0 : 1;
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
        if (Repair && cairn::check::RepairTable(cairn::TablePathArgument(TablePath), HasPassword ? &Password : nullptr) != 0)
            return 2;
        return cairn::check::Check(cairn::TablePathArgument(TablePath), HasPassword ? &Password : nullptr);
    } catch (const std::exception& E) {
        std::cerr << E.what() << '\n';
        return 2;
    }
}
