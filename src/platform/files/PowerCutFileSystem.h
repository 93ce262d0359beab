#pragma once
// A FileSystem for tests that passes every call to another one and keeps,
// for each file it opened, the writes (and size changes) made since the last
// flush of that file: what a power cut may take away. Crash() picks what the
// device kept of them, as a power cut leaves it: each unflushed change is
// kept or lost at random (later ones over earlier ones where they overlap),
// and the last kept write is torn, keeping only its first sectors. From then
// on the file system is dead: writes and flushes report success and change
// nothing, as if the process had gone. WriteCrashImages() then puts what the
// device kept into the target's files, once the engine has let go of them.
//
// A file's content when this object first opens it counts as safely on the
// device; renames and deletions pass straight through. A sector is the unit the device writes whole (512 bytes by
// default); 1 tears at any byte.
//
// Ownership: the target file system must outlive this object, and this object
// must outlive every File it opened. Thread safety: all members may be called
// from any thread.

#include "platform/files/ForwardingFileSystem.h"

#include <map>
#include <mutex>
#include <optional>
#include <random>

namespace harrowmark::platform {

class TPowerCutFileSystem final : public TForwardingFileSystem {
public:
    TPowerCutFileSystem(TFileSystem& target, std::uint32_t seed, std::size_t sectorSize = 512);

    // The cut comes as the `count`-th write from now is made (that write
    // reaches the device at random, like the others), or never (nullopt).
    void CrashAtWrite(std::optional<std::size_t> count);
    // The cut comes now, unless it came already.
    void Crash();
    bool Crashed() const;
    // Writes made since the last flush of any file, all files together.
    std::size_t UnflushedWrites() const;
    // Gives every file the content the device kept at the cut; call after
    // the engine closed them. Returns 0 or the target's errno.
    int WriteCrashImages();

    std::unique_ptr<TFile> Open(const std::string& path, const TFileOpenOptions& options,
                                int& error) override;

private:
    class TCutFile;

    // A write of `Bytes` at `Offset`, or a size change to `Offset` (no bytes).
    struct TChange {
        std::uint64_t Offset = 0;
        std::vector<std::uint8_t> Bytes;
        bool Resize = false;
    };
    struct TFileState {
        std::vector<std::uint8_t> Durable;  // what survives any cut
        std::vector<TChange> Unflushed;
        std::optional<std::vector<std::uint8_t>> AtCut;
    };

    // Both do nothing once the file system is dead.
    void Record(const std::string& path, TChange change);
    void Flushed(const std::string& path, TFile& file);
    void CutLocked();
    std::vector<std::uint8_t> Survivor(const TFileState& state);

    const std::size_t FSectorSize;
    mutable std::mutex FMutex;
    std::mt19937 FRandom;
    std::map<std::string, TFileState> FFiles;
    std::optional<std::size_t> FWritesToCut;
    bool FDead = false;
};

}  // namespace harrowmark::platform
