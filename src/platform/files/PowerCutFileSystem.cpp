/*
 * Keeps a model of each file beside the real one: the bytes known to be durable and an ordered
 * list of changes since. Writes, truncations and flushes go to the target first, and only what
 * succeeded there enters the model under the path used at open, which all opens of that path
 * share. A cut turns each model into one surviving image and marks the file system dead;
 * WriteCrashImages later writes those images through the target. The mutex is not recursive, so
 * the file wrapper calls its owner without holding it, and CutLocked expects it held.
 */
#include "platform/files/PowerCutFileSystem.h"

#include <algorithm>
#include <span>
#include <utility>

namespace harrowmark::platform {

namespace {

// The whole content of an open file, or nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadAll(TFile& file)
{
    const TFileResult size = file.Size();
    if (!size.Ok())
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.Value));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const TFileResult read = file.ReadAt(done, bytes.data() + done, bytes.size() - done);
        // A read of no bytes before the expected size means the file became shorter; giving up
        // here keeps the loop from running forever.
        if (!read.Ok() || read.Value == 0)
            return std::nullopt;
        done += static_cast<std::size_t>(read.Value);
    }
    return bytes;
}

// The content of `path` as it is now; empty when it does not exist.
std::vector<std::uint8_t> ContentOf(TFileSystem& target, const std::string& path)
{
    // The default options open an existing file and create nothing. This open is closed on return,
    // so it cannot make the caller's own open fail when that one asks for exclusive sharing.
    TFileOpenOptions options;
    options.Access = TFileAccess::Read;
    int error = 0;
    std::unique_ptr<TFile> file = target.Open(path, options, error);
    if (!file)
        return {};
    return ReadAll(*file).value_or(std::vector<std::uint8_t>{});
}

// Lays a write over the image, filling a gap with zeros: 2 bytes at offset 6 over a 4-byte image
// give 8 bytes, with bytes 4 and 5 zero.
void Apply(std::vector<std::uint8_t>& image, std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    const std::size_t end = static_cast<std::size_t>(offset) + bytes.size();
    if (image.size() < end)
        image.resize(end);
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

class TPowerCutFileSystem::TCutFile final : public TForwardingFile {
public:
    TCutFile(TPowerCutFileSystem& owner, std::string path, std::unique_ptr<TFile> target)
        : TForwardingFile(std::move(target)), FOwner(owner), FPath(std::move(path))
    {
    }

    TFileResult WriteAt(std::uint64_t offset, const void* buffer, std::size_t count) override
    {
        if (FOwner.Crashed())
            return {static_cast<std::int64_t>(count), 0};
        const TFileResult written = FTarget->WriteAt(offset, buffer, count);
        // Only the bytes the target accepted are recorded, so a short write is modelled at its
        // real length.
        if (written.Value > 0) {
            const auto* bytes = static_cast<const std::uint8_t*>(buffer);
            FOwner.Record(FPath, {offset, {bytes, bytes + written.Value}, false});
        }
        return written;
    }

    int Truncate(std::uint64_t size) override
    {
        if (FOwner.Crashed())
            return 0;
        const int error = FTarget->Truncate(size);
        if (error == 0)
            FOwner.Record(FPath, {size, {}, true});
        return error;
    }

    int Flush() override
    {
        if (FOwner.Crashed())
            return 0;
        // A failed flush leaves the recorded changes pending, so a cut may still take them away.
        const int error = FTarget->Flush();
        if (error == 0)
            FOwner.Flushed(FPath, *FTarget);
        return error;
    }

private:
    TPowerCutFileSystem& FOwner;
    const std::string FPath;
};

// A sector size of 0 becomes 1 because Survivor divides by it. The seed fixes the random choices,
// so the same sequence of calls gives the same images.
TPowerCutFileSystem::TPowerCutFileSystem(TFileSystem& target, std::uint32_t seed, std::size_t sectorSize)
    : TForwardingFileSystem(target), FSectorSize(std::max<std::size_t>(sectorSize, 1)), FRandom(seed)
{
}

void TPowerCutFileSystem::CrashAtWrite(std::optional<std::size_t> count)
{
    std::lock_guard lock(FMutex);
    FWritesToCut = count;
}

void TPowerCutFileSystem::Crash()
{
    std::lock_guard lock(FMutex);
    if (!FDead)
        CutLocked();
}

bool TPowerCutFileSystem::Crashed() const
{
    std::lock_guard lock(FMutex);
    return FDead;
}

std::size_t TPowerCutFileSystem::UnflushedWrites() const
{
    std::lock_guard lock(FMutex);
    std::size_t count = 0;
    // Size changes are left out. A cut does not clear the lists, so afterwards the count stays as
    // it was at that moment.
    for (const auto& [path, state] : FFiles)
        count += static_cast<std::size_t>(std::count_if(state.Unflushed.begin(), state.Unflushed.end(),
                                                        [](const TChange& c) { return !c.Resize; }));
    return count;
}

int TPowerCutFileSystem::WriteCrashImages()
{
    std::lock_guard lock(FMutex);
    for (const auto& [path, state] : FFiles) {
        // A file first opened after the cut has no image and is left as it is.
        if (!state.AtCut)
            continue;
        TFileOpenOptions options;
        // Emptying the file first removes any bytes beyond the end of the image. The first error
        // ends the loop, leaving the remaining files unwritten.
        options.Disposition = TFileDisposition::CreateAlways;
        int error = 0;
        std::unique_ptr<TFile> file = FTarget.Open(path, options, error);
        if (!file)
            return error;
        const std::vector<std::uint8_t>& image = *state.AtCut;
        if (!image.empty()) {
            const TFileResult written = file->WriteAt(0, image.data(), image.size());
            if (!written.Ok())
                return written.Error;
        }
        if (const int flushError = file->Flush(); flushError != 0)
            return flushError;
    }
    return 0;
}

void TPowerCutFileSystem::Record(const std::string& path, TChange change)
{
    std::lock_guard lock(FMutex);
    // Checked again under the lock, since another thread may have caused the cut after the file
    // wrapper looked.
    if (FDead)
        return;
    const bool write = !change.Resize;
    // Added before the countdown is checked, so the write that triggers the cut is itself among
    // those kept or lost. A count of 3 cuts at the third write; size changes do not count.
    FFiles[path].Unflushed.push_back(std::move(change));
    if (write && FWritesToCut && --*FWritesToCut == 0)
        CutLocked();
}

void TPowerCutFileSystem::Flushed(const std::string& path, TFile& file)
{
    // Read outside the section: the file is this caller's.
    std::optional<std::vector<std::uint8_t>> content = ReadAll(file);
    std::lock_guard lock(FMutex);
    if (FDead || !content)
        return;
    TFileState& state = FFiles[path];
    state.Durable = std::move(*content);
    state.Unflushed.clear();
}

// The caller holds FMutex and has checked that no cut came yet, so the images are drawn once, for
// all files at the same point.
void TPowerCutFileSystem::CutLocked()
{
    for (auto& [path, state] : FFiles)
        state.AtCut = Survivor(state);
    FDead = true;
    FWritesToCut.reset();
}

std::vector<std::uint8_t> TPowerCutFileSystem::Survivor(const TFileState& state)
{
    std::vector<std::uint8_t> image = state.Durable;
    std::vector<bool> kept(state.Unflushed.size());
    std::optional<std::size_t> lastWrite;
    // Chance decides for all changes before any is applied, because tearing needs to know which
    // kept write is the last.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        kept[i] = std::bernoulli_distribution(0.5)(FRandom);
        if (kept[i] && !state.Unflushed[i].Resize)
            lastWrite = i;
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const TChange& change = state.Unflushed[i];
        if (!kept[i])
            continue;
        // Changes are applied in the order they were made: a truncation to 0 wipes the writes kept
        // before it, but not those after.
        if (change.Resize) {
            image.resize(static_cast<std::size_t>(change.Offset));
            continue;
        }
        std::span<const std::uint8_t> bytes(change.Bytes);
        if (i == lastWrite) {
            // Torn at a sector boundary inside the write, when it spans one.
            const std::uint64_t first = (change.Offset / FSectorSize + 1) * FSectorSize;
            const std::uint64_t end = change.Offset + bytes.size();
            if (first < end) {
                // Counts the sector boundaries strictly inside the write, then cuts at one of
                // them. With 512-byte sectors, 1100 bytes at offset 500 end at 1600, so the
                // boundaries are 512, 1024 and 1536 and the write keeps 12, 524 or 1036 bytes. A
                // write of 512 bytes at offset 0 has none and stays whole.
                const std::uint64_t sectors = (end - 1 - first) / FSectorSize + 1;
                const std::uint64_t pick = std::uniform_int_distribution<std::uint64_t>(0, sectors - 1)(FRandom);
                bytes = bytes.first(static_cast<std::size_t>(first + pick * FSectorSize - change.Offset));
            }
        }
        Apply(image, change.Offset, bytes);
    }
    return image;
}

std::unique_ptr<TFile> TPowerCutFileSystem::Open(const std::string& path, const TFileOpenOptions& options,
                                                 int& error)
{
    bool known = false;
    {
        std::lock_guard lock(FMutex);
        known = FFiles.count(path) != 0;
    }
    // What was there before this object first touched the file is safe.
    std::vector<std::uint8_t> before;
    // Must be read before the target's open, which may empty the file. A path already known keeps
    // its state, including changes still pending from an earlier open.
    if (!known)
        before = ContentOf(FTarget, path);
    std::unique_ptr<TFile> file = FTarget.Open(path, options, error);
    if (!file)
        return nullptr;
    {
        std::lock_guard lock(FMutex);
        // If another thread added the path meanwhile, its state stands and the content read here
        // is dropped.
        auto [state, added] = FFiles.try_emplace(path);
        if (added)
            state->second.Durable = std::move(before);
        // Creating or emptying counts as an unflushed change to size 0, so a cut can undo it: a
        // 10-byte file opened with CreateAlways may come back with its 10 old bytes.
        if (!FDead && options.Disposition != TFileDisposition::OpenExisting)
            state->second.Unflushed.push_back({0, {}, true});
    }
    return std::make_unique<TCutFile>(*this, path, std::move(file));
}

}  // namespace harrowmark::platform
