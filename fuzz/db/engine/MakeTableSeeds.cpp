// make_table_seeds OUTPUT-FOLDER
//
// Writes table_fuzzer's seeds: each sample table's data, index and BLOB
// files in the target's input layout, one file per table.

#include "db/engine/core/DataEngine.h"
#include "db/engine/session/DataSession.h"
#include "support/FuzzScratch.h"
#include "support/SampleTables.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened yields an empty vector, so a table without one of the three files
// gets length 0 for it.
std::vector<char> ReadFile(const std::string& Path)
{
    std::ifstream file(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void PutLength(std::ofstream& Out, std::size_t Length)
{
    // Least significant byte first, as the fuzz target's TakeLength reads it: 1000 (0x3E8) becomes
    // E8 03 00 00.
    for (int i = 0; i < 4; ++i) Out.put(static_cast<char>((Length >> (8 * i)) & 0xFF));
}

void WriteSeed(const cairn::TDataEngine& Engine, const std::string& Table, const std::string& Output)
{
    const std::string path = harrowmark::fuzz::ScratchFolder() + Table;
    const std::vector<char> data = ReadFile(path + Engine.FDataExtension);
    const std::vector<char> index = ReadFile(path + Engine.FIndexExtension);
    const std::vector<char> blob = ReadFile(path + Engine.FBlobExtension);
    std::ofstream out(Output + "/" + Table, std::ios::binary);
    PutLength(out, data.size());
    PutLength(out, index.size());
    // The order is fixed by the reader, which cuts off data and index by their lengths and takes
    // the rest as the BLOB file; that is why no third length is written.
    for (const std::vector<char>* file : {&data, &index, &blob}) out.write(file->data(), static_cast<std::streamsize>(file->size()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_table_seeds OUTPUT-FOLDER\n";
        return 2;
    }
    cairn::TDataEngine engine;
    engine.Initialize();
    {
        auto& session = engine.StartDataSession<cairn::TDataSession>(engine);
        const std::string folder = harrowmark::fuzz::ScratchFolder();
        harrowmark::fuzz::MakeSampleTables(session.OpenDataDirectory(folder, folder, false));
        // The session is closed before WriteSeed reads the files; the engine is still needed for
        // its file extensions.
        engine.CloseDataSession(session);
    }
    // The output folder must exist already, as opening a stream creates no folders.
    for (const std::string_view table : harrowmark::fuzz::SampleTableNames)
        WriteSeed(engine, std::string(table), argv[1]);
    return 0;
}
