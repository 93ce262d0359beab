/*
 * Keeps, beside the target's live files, a model of what the device would hold after a power cut.
 * CutFile passes changes to the target and reports the successful ones to its owner, which lists
 * them per path until a flush turns the file's current content into its durable content. The cut
 * computes a surviving image for each known file and marks the file system dead, after which
 * CutFile drops changes; WriteCrashImages then replaces the target's files with those images.
 * State is kept by path, so several opens of one file share it, under one mutex.
 */
#include "platform/files/PowerCutFileSystem.h"

#include <algorithm>
#include <span>
#include <utility>

namespace harrowmark::platform {

namespace {

// The whole content of an open file, or nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadAll(File& file)
{
    const FileResult size = file.Size();
    if (!size.Ok())
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.Value));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const FileResult read = file.ReadAt(done, bytes.data() + done, bytes.size() - done);
        // A read of 0 bytes before the reported size means the file shrank meanwhile; giving up
        // avoids returning a zero-filled tail as content.
        if (!read.Ok() || read.Value == 0)
            return std::nullopt;
        done += static_cast<std::size_t>(read.Value);
    }
    return bytes;
}

// The content of `path` as it is now; empty when it does not exist.
std::vector<std::uint8_t> ContentOf(FileSystem& target, const std::string& path)
{
    FileOpenOptions options;
    // The other options stay at their defaults: OpenExisting keeps this look from creating the
    // file.
    options.Access = FileAccess::Read;
    int error = 0;
    std::unique_ptr<File> file = target.Open(path, options, error);
    if (!file)
        return {};
    return ReadAll(*file).value_or(std::vector<std::uint8_t>{});
}

// Lays the bytes over the image, growing it as needed. Writing 4 bytes at offset 20 into a 10-byte
// image gives 24 bytes, with 10 to 19 zero.
void Apply(std::vector<std::uint8_t>& image, std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    const std::size_t end = static_cast<std::size_t>(offset) + bytes.size();
    if (image.size() < end)
        image.resize(end);
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

// Reads, size queries and locks are inherited unchanged, so they reach the target even after the
// cut.
class PowerCutFileSystem::CutFile final : public ForwardingFile {
public:
    CutFile(PowerCutFileSystem& owner, std::string path, std::unique_ptr<File> target)
        : ForwardingFile(std::move(target)), owner_(owner), path_(std::move(path))
    {
    }

    FileResult WriteAt(std::uint64_t offset, const void* buffer, std::size_t count) override
    {
        if (owner_.Crashed())
            return {static_cast<std::int64_t>(count), 0};
        const FileResult written = target_->WriteAt(offset, buffer, count);
        // A write that fails part way can still report bytes written; just those bytes are
        // recorded, and the error goes back to the caller.
        if (written.Value > 0) {
            const auto* bytes = static_cast<const std::uint8_t*>(buffer);
            owner_.Record(path_, {offset, {bytes, bytes + written.Value}, false});
        }
        return written;
    }

    int Truncate(std::uint64_t size) override
    {
        if (owner_.Crashed())
            return 0;
        const int error = target_->Truncate(size);
        if (error == 0)
            owner_.Record(path_, {size, {}, true});
        return error;
    }

    int Flush() override
    {
        if (owner_.Crashed())
            return 0;
        const int error = target_->Flush();
        // A failed flush leaves the changes listed, still at risk.
        if (error == 0)
            owner_.Flushed(path_, *target_);
        return error;
    }

private:
    PowerCutFileSystem& owner_;
    const std::string path_;
};

// A sector size of 0 becomes 1 because Survivor divides by it. The seed makes the random choices
// repeatable for the same sequence of changes.
PowerCutFileSystem::PowerCutFileSystem(FileSystem& target, std::uint32_t seed, std::size_t sectorSize)
    : ForwardingFileSystem(target), sectorSize_(std::max<std::size_t>(sectorSize, 1)), random_(seed)
{
}

void PowerCutFileSystem::CrashAtWrite(std::optional<std::size_t> count)
{
    std::lock_guard lock(mutex_);
    writesToCut_ = count;
}

void PowerCutFileSystem::Crash()
{
    std::lock_guard lock(mutex_);
    // A second cut would draw new images over the first ones.
    if (!dead_)
        CutLocked();
}

bool PowerCutFileSystem::Crashed() const
{
    std::lock_guard lock(mutex_);
    return dead_;
}

std::size_t PowerCutFileSystem::UnflushedWrites() const
{
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [path, state] : files_)
        count += static_cast<std::size_t>(std::count_if(state.Unflushed.begin(), state.Unflushed.end(),
                                                        [](const Change& c) { return !c.Resize; }));
    return count;
}

int PowerCutFileSystem::WriteCrashImages()
{
    std::lock_guard lock(mutex_);
    for (const auto& [path, state] : files_) {
        // No image means that the cut has not come or that the file was first opened after it.
        if (!state.AtCut)
            continue;
        FileOpenOptions options;
        // Emptying the file first removes live content beyond the end of a shorter image.
        options.Disposition = FileDisposition::CreateAlways;
        int error = 0;
        // Opened on the target directly: this object's own Open would lock mutex_, which is
        // already held here.
        std::unique_ptr<File> file = target_.Open(path, options, error);
        if (!file)
            return error;
        const std::vector<std::uint8_t>& image = *state.AtCut;
        if (!image.empty()) {
            const FileResult written = file->WriteAt(0, image.data(), image.size());
            if (!written.Ok())
                return written.Error;
        }
        if (const int flushError = file->Flush(); flushError != 0)
            return flushError;
    }
    return 0;
}

void PowerCutFileSystem::Record(const std::string& path, Change change)
{
    std::lock_guard lock(mutex_);
    // Checked again under the lock, since the cut may have come after CutFile looked and while the
    // target was writing.
    if (dead_)
        return;
    const bool write = !change.Resize;
    files_[path].Unflushed.push_back(std::move(change));
    // Size changes do not count down. With a count of 3, the third write brings it to 0; that
    // write is already listed, so it takes part in the draw.
    if (write && writesToCut_ && --*writesToCut_ == 0)
        CutLocked();
}

void PowerCutFileSystem::Flushed(const std::string& path, File& file)
{
    // Read outside the section: the file is this caller's.
    std::optional<std::vector<std::uint8_t>> content = ReadAll(file);
    std::lock_guard lock(mutex_);
    // When the content could not be read, the old durable content and the list stay as they were.
    if (dead_ || !content)
        return;
    FileState& state = files_[path];
    state.Durable = std::move(*content);
    state.Unflushed.clear();
}

// The caller holds mutex_. Images are taken for all files in the same section, so no change can
// slip in between two of them.
void PowerCutFileSystem::CutLocked()
{
    for (auto& [path, state] : files_)
        state.AtCut = Survivor(state);
    dead_ = true;
    writesToCut_.reset();
}

// Works in two passes, because the write to tear is known only once the fate of every change has
// been drawn. The second pass replays the kept changes in their original order over the durable
// content.
std::vector<std::uint8_t> PowerCutFileSystem::Survivor(const FileState& state)
{
    std::vector<std::uint8_t> image = state.Durable;
    std::vector<bool> kept(state.Unflushed.size());
    std::optional<std::size_t> lastWrite;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        kept[i] = std::bernoulli_distribution(0.5)(random_);
        if (kept[i] && !state.Unflushed[i].Resize)
            lastWrite = i;
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const Change& change = state.Unflushed[i];
        if (!kept[i])
            continue;
        if (change.Resize) {
            // Cuts the image or extends it with zeros; a later kept write may grow it again.
            image.resize(static_cast<std::size_t>(change.Offset));
            continue;
        }
        std::span<const std::uint8_t> bytes(change.Bytes);
        if (i == lastWrite) {
            // Torn at a sector boundary inside the write, when it spans one.
            const std::uint64_t first = (change.Offset / sectorSize_ + 1) * sectorSize_;
            const std::uint64_t end = change.Offset + bytes.size();
            // A write that ends exactly on its first boundary, such as 512 bytes at offset 0,
            // spans none and is kept whole.
            if (first < end) {
                // Counts the boundaries strictly inside the write. With 512-byte sectors, 1000
                // bytes at offset 100 end at 1100 and contain 512 and 1024, so 2; picking the
                // first keeps 412 bytes, the second 924.
                const std::uint64_t sectors = (end - 1 - first) / sectorSize_ + 1;
                const std::uint64_t pick = std::uniform_int_distribution<std::uint64_t>(0, sectors - 1)(random_);
                bytes = bytes.first(static_cast<std::size_t>(first + pick * sectorSize_ - change.Offset));
            }
        }
        Apply(image, change.Offset, bytes);
    }
    return image;
}

std::unique_ptr<File> PowerCutFileSystem::Open(const std::string& path, const FileOpenOptions& options,
                                               int& error)
{
    bool known = false;
    {
        std::lock_guard lock(mutex_);
        known = files_.count(path) != 0;
    }
    // What was there before this object first touched the file is safe.
    std::vector<std::uint8_t> before;
    // Must precede the open below, which may empty the file. It runs outside the lock, as the
    // target is called.
    if (!known)
        before = ContentOf(target_, path);
    std::unique_ptr<File> file = target_.Open(path, options, error);
    if (!file)
        return nullptr;
    {
        std::lock_guard lock(mutex_);
        auto [state, added] = files_.try_emplace(path);
        // Another thread may have added the path since the check above; its durable content then
        // stands.
        if (added)
            state->second.Durable = std::move(before);
        // Creating or emptying is itself an unflushed size change to 0, so the cut may lose it and
        // bring the old content back.
        if (!dead_ && options.Disposition != FileDisposition::OpenExisting)
            state->second.Unflushed.push_back({0, {}, true});
    }
    return std::make_unique<CutFile>(*this, path, std::move(file));
}

}  // namespace harrowmark::platform
