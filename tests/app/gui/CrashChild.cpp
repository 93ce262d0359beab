// A program that dies of a fatal signal on purpose, with the fatal-signal
// report installed as the desktop program installs it: "segv" writes
// through a bad pointer, "abort" aborts.
#include "app/crash/DataFolder.h"
#include "app/crash/FatalSignalReport.h"

#include <cstdlib>
#include <cstring>

namespace harrowmark::app::test {

// Not null, which the sanitizers would catch first, but never mapped.
[[gnu::noinline]] void WriteThroughABadPointer(const char* Address)
{
    volatile int* Target = reinterpret_cast<int*>(std::strtoul(Address, nullptr, 16));
    *Target = 1;
}

[[gnu::noinline]] void AbortOnPurpose()
{
    std::abort();
}

}  // namespace harrowmark::app::test

int main(int argc, char** argv)
{
    using namespace harrowmark::app;
    if (argc != 2 || !InstallFatalSignalReport(OperatorDataFolder())) return 2;
    if (std::strcmp(argv[1], "segv") == 0) test::WriteThroughABadPointer("10");
    if (std::strcmp(argv[1], "abort") == 0) test::AbortOnPurpose();
    return 0;
}
