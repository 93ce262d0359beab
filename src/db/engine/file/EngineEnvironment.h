#pragma once
// TEngineEnvironment: the operating system as the engine sees it, its file
// system and its clock (lock retries sleep on it and measure their wait with
// it), carried together so that a test can hand the engine either one.
//
// Invariant: both refer to objects that outlive every engine object given
// this environment. Copyable; a plain pair of references.

namespace harrowmark::platform {
class Clock;
class FileSystem;
}  // namespace harrowmark::platform

namespace cairn {

class TEngineEnvironment {
public:
    // The machine's own file system and monotonic clock.
    TEngineEnvironment();
    TEngineEnvironment(harrowmark::platform::FileSystem& FileSystem, harrowmark::platform::Clock& Clock)
        : FFileSystem(&FileSystem), FClock(&Clock)
    {
    }

    harrowmark::platform::FileSystem& FileSystem() const { return *FFileSystem; }
    harrowmark::platform::Clock& Clock() const { return *FClock; }

private:
    harrowmark::platform::FileSystem* FFileSystem;
    harrowmark::platform::Clock* FClock;
};

}  // namespace cairn
