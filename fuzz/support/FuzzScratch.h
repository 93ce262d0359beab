#pragma once
// The private folder a fuzz target writes its files in: one per process,
// made on first use under $TMPDIR (or /dev/shm, or /tmp) and removed when the process
// exits normally. A crash leaves it behind for a look at what was written.

#include <string>

namespace harrowmark::fuzz {

// The folder, with a trailing '/'.
const std::string& ScratchFolder();

// Removes everything inside the folder, keeping the folder.
void ClearScratch();

// For targets whose code resolves names against the working folder (file
// names in scripts): makes the paths among libFuzzer's arguments absolute,
// keeps its findings in the folder it was started in, points TMPDIR at the
// scratch folder and makes that the working folder. Call it from
// LLVMFuzzerInitialize, which may replace the arguments.
void EnterScratch(int* Argc, char*** Argv);

}  // namespace harrowmark::fuzz
