/*
 * Splits one fuzz input into a table's data, index and BLOB files and writes them into an emptied
 * scratch folder. The helpers consume the input from its front through a span taken by reference,
 * so the order of the calls is the layout.
 */
#include "support/TableInput.h"

#include "support/FuzzScratch.h"

#include <algorithm>
#include <fstream>

namespace harrowmark::fuzz {

namespace {

std::span<const std::uint8_t> TakeFile(std::span<const std::uint8_t>& Input, std::uint32_t Length)
{
    // A length beyond what is left takes all of it, and the files after this one are then written
    // empty.
    const std::span<const std::uint8_t> file = Input.first(std::min<std::size_t>(Length, Input.size()));
    Input = Input.subspan(file.size());
    return file;
}

std::uint32_t TakeLength(std::span<const std::uint8_t>& Input)
{
    std::uint32_t length = 0;
    // Input that ends early leaves the missing high bytes 0: the two bytes 0x10 0x01 alone give
    // 0x0110, or 272.
    for (int i = 0; i < 4 && !Input.empty(); ++i) {
        length |= static_cast<std::uint32_t>(Input.front()) << (8 * i);
        Input = Input.subspan(1);
    }
    return length;
}

void WriteFile(const std::string& Path, std::span<const std::uint8_t> Bytes)
{
    std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

}  // namespace

void WriteTableFiles(const cairn::TDataEngine& Engine, const std::string& Name, std::span<const std::uint8_t> Input)
{
    ClearScratch();
    const std::uint32_t dataLength = TakeLength(Input);
    const std::uint32_t indexLength = TakeLength(Input);
    const std::string path = ScratchFolder() + Name;
    WriteFile(path + Engine.FDataExtension, TakeFile(Input, dataLength));
    WriteFile(path + Engine.FIndexExtension, TakeFile(Input, indexLength));
    WriteFile(path + Engine.FBlobExtension, Input);
}

}  // namespace harrowmark::fuzz
