// cairn-inspect [--password TEXT] [--no-records] FOLDER/TABLE
// cairn-inspect --version
//
// Prints what a table's files hold as one JSON object, read through the
// engine's own layers; it never writes to the table. A table it cannot read
// gets the engine's error text on standard error and exit status 1; wrong
// usage gets status 2.

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "InspectSections.h"
#include "db/engine/core/FormatVersion.h"
#include "db/engine/data/LiteralText.h"
#include "db/engine/data/ReadOnlyTable.h"
#include "platform/Latin1Text.h"

namespace cairn::inspect {

namespace {

struct TSectionEntry {
    TInspectSection Write;
    bool IsRecords;  // left out with --no-records
};

// The sections in output order.
const TSectionEntry Sections[] = {
    {WriteDataHeaderSection, false},
    {WriteFieldsSection, false},
    {WriteIndexHeaderSection, false},
    {WriteIndexesSection, false},
    {WriteBlobHeaderSection, false},
    {WriteRecordsSection, true},
};

constexpr const char* Usage =
    "usage: cairn-inspect [--password TEXT] [--no-records] FOLDER/TABLE\n"
    "       cairn-inspect --version\n";

std::string HexText(const TMd5Digest& digest)
{
    std::ostringstream out;
    TJsonWriter(out).Hex(digest.data(), digest.size());
    const std::string quoted = out.str();
    return quoted.substr(1, quoted.size() - 2);
}

int Inspect(const TInspectOptions& options)
{
    TDataEngine engine;
    engine.Initialize();
    TReadOnlyTable readOnlyTable(engine, options.TablePath);
    readOnlyTable.Open(options.HasPassword ? &options.Password : nullptr);
    TDataFile& dataFile = readOnlyTable.DataFile();
    const std::string& name = readOnlyTable.Name();

    // A layout the records cannot be read with is refused before anything is
    // printed; the output is then streamed, as a log table can be large.
    if (!options.NoRecords)
        TRecordFormat(engine, name, dataFile.FieldDefinitions(), dataFile.RecordLength(), dataFile.LocaleID());
    TJsonWriter json(std::cout);
    TInspectTable table{engine, dataFile, options};
    json.BeginObject();
    for (const TSectionEntry& section : Sections)
        if (!(section.IsRecords && options.NoRecords)) section.Write(json, table);
    json.EndObject();
    std::cout.flush();
    dataFile.CloseFile();
    return 0;
}

}  // namespace

}  // namespace cairn::inspect

int main(int argc, char** argv)
{
    using namespace cairn;
    using namespace cairn::inspect;
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--version") {
        TDataEngine engine;
        std::cout << CAIRN_ENGINE_VERSION << '\n'
                  << static_cast<int>(CurrentFormatVersion) << '\n'
                  << HexText(engine.FSignatureDigest) << '\n';
        return 0;
    }
    TInspectOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--password" && i + 1 < args.size()) {
            // Typed on a UTF-8 terminal; the engine keys with ISO-8859-1, the
            // form every text it prints is converted from.
            options.Password = harrowmark::platform::Utf8ToLatin1(args[++i]);
            options.HasPassword = true;
        } else if (args[i] == "--no-records") {
            options.NoRecords = true;
        } else if (!args[i].empty() && args[i][0] != '-' && options.TablePath.empty()) {
            options.TablePath = args[i];
        } else {
            std::cerr << Usage;
            return 2;
        }
    }
    if (options.TablePath.empty()) {
        std::cerr << Usage;
        return 2;
    }
    options.TablePath = TablePathArgument(options.TablePath);
    try {
        return Inspect(options);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
