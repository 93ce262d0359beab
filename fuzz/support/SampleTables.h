#pragma once
// Small tables made through the engine, as the fuzz targets' starting
// points: "log" (the program's log table with a second index, rows, some
// deleted), "blobs" (BLOB and MEMO values, compressed and not, over small
// blocks, some freed) and "keys" (an empty table keyed on text).

#include "db/engine/session/DataDirectory.h"

#include <string_view>

namespace harrowmark::fuzz {

inline constexpr std::string_view SampleTableNames[] = {"log", "blobs", "keys"};

void MakeSampleTables(cairn::TDataDirectory& Directory);

}  // namespace harrowmark::fuzz
