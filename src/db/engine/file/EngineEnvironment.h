#pragma once
// TEngineEnvironment: the operating system as the engine sees it, its file
// system and its clock (lock retries sleep on it and measure their wait with
// it), carried together so that a test can hand the engine either one.
//
// Invariant: both refer to objects that outlive every engine object given
// this environment. Copyable; a plain pair of references.

namespace harrowmark::platform {
class TClock;
class TFileSystem;
}  // namespace harrowmark::platform

namespace cairn {

class TEngineEnvironment {
public:
    // The machine's own file system and monotonic clock.
    TEngineEnvironment();
    TEngineEnvironment(harrowmark::platform::TFileSystem& FileSystem, harrowmark::platform::TClock& Clock)
        : FFileSystem(&FileSystem), FClock(&Clock)
    {
    }

    harrowmark::platform::TFileSystem& FileSystem() const { return *FFileSystem; }
    harrowmark::platform::TClock& Clock() const { return *FClock; }

private:
    harrowmark::platform::TFileSystem* FFileSystem;
    harrowmark::platform::TClock* FClock;
};

}  // namespace cairn
