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

// The table object as the files see it: read-only, its name for messages.
class TInspectOwner final : public TBufferedFileOwner {
public:
    explicit TInspectOwner(std::string name) : FName(std::move(name)) {}
    std::string TableName() const override { return FName; }
    std::string ProperDataDirectoryName() const override { return {}; }
    bool Exclusive() const override { return false; }
    bool ReadOnly() const override { return true; }
    bool InTransaction() const override { return false; }
    bool WrittenTo() const override { return false; }
    void SetWrittenTo() override {}
    bool ForceBufferFlush() const override { return false; }
    // Nothing else changes the table while it is read, as far as we care.
    bool StrictChangeDetection() const override { return true; }

private:
    std::string FName;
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
    std::string path = options.TablePath;
    const std::string& extension = engine.FDataExtension;
    const std::size_t slash = path.find_last_of('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    TInspectOwner owner(name);
    TDataFile dataFile(engine, &owner);
    dataFile.SetFileName(path + extension);
    if (options.HasPassword) dataFile.AddPassword(options.Password);
    dataFile.OpenFile();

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
            options.Password = args[++i];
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
    // Strip a data extension the user typed, so FOLDER/TABLE.dat works too.
    if (options.TablePath.size() > 4 && options.TablePath.compare(options.TablePath.size() - 4, 4, ".dat") == 0)
        options.TablePath.resize(options.TablePath.size() - 4);
    try {
        return Inspect(options);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
