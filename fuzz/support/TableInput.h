#pragma once
// The input layout of the targets that take a table's files: the data
// file's length and the index file's length (4 bytes each, least
// significant first; each cut to what is left), the data file, the index
// file, and the rest as the BLOB file.

#include "db/engine/core/DataEngine.h"

#include <cstdint>
#include <span>
#include <string>

namespace harrowmark::fuzz {

// Empties the scratch folder and writes the three files of table Name in it.
void WriteTableFiles(const cairn::TDataEngine& Engine, const std::string& Name, std::span<const std::uint8_t> Input);

}  // namespace harrowmark::fuzz
