#pragma once
// A FileSystem that passes every call to another one and can be told to fail
// or shorten some of them, and that records the transfers of the files it
// opened. Tests put it under the engine to provoke faults that a real disk
// will not produce on demand (short reads and writes, refused opens, failed
// flushes) and to count the reads and writes an operation issues.
//
// Ownership: the target file system must outlive this object, and this object
// must outlive every File it opened. Thread safety: all members may be called
// from any thread.

#include "platform/files/ForwardingFileSystem.h"

#include <mutex>
#include <optional>

namespace harrowmark::platform {

class FaultInjectingFileSystem final : public ForwardingFileSystem {
public:
    enum class TransferKind { Read, Write };

    struct Transfer {
        TransferKind Kind;
        std::uint64_t Offset;
        std::size_t Count;
    };

    explicit FaultInjectingFileSystem(FileSystem& target);

    // Every open fails with `error` (0 lets them pass again).
    void FailOpens(int error);
    // Opens for writing fail with `error`; read-only opens pass.
    void FailWritableOpens(int error);
    // The next read (write) transfers at most `keep` bytes and reports success.
    void ShortenNextRead(std::size_t keep);
    void ShortenNextWrite(std::size_t keep);
    // The next read (write) transfers nothing and fails with `error`.
    void FailNextRead(int error);
    void FailNextWrite(int error);
    // The write (read, flush) after the next `passing` ones fails with
    // `error`: a fault part way through an operation. When `lasting`, every
    // later one fails too (a disk that stays full), until ClearFaults.
    void FailWriteAfter(std::size_t passing, int error, bool lasting = false);
    void FailReadAfter(std::size_t passing, int error, bool lasting = false);
    void FailFlushAfter(std::size_t passing, int error, bool lasting = false);
    // Flushes fail with `error` (0 lets them pass again).
    void FailFlushes(int error);
    void ClearFaults();

    std::vector<Transfer> Transfers() const;
    std::size_t Reads() const;
    std::size_t Writes() const;
    std::size_t Flushes() const;
    void ClearTransfers();

    std::unique_ptr<File> Open(const std::string& path, const FileOpenOptions& options,
                               int& error) override;

private:
    class FaultyFile;

    // What a transfer of `count` bytes may do: the bytes to pass on, or an error.
    struct Verdict {
        std::size_t Count;
        int Error;
    };
    // A countdown to one failure of a kind of call.
    struct LaterFault {
        std::optional<std::size_t> Passing;
        int Error = 0;
        bool Lasting = false;
        // The error when this call is the one to fail, else 0.
        int Next();
    };

    Verdict Judge(TransferKind kind, std::uint64_t offset, std::size_t count);
    int FlushError();

    mutable std::mutex mutex_;
    int openError_ = 0;
    int writableOpenError_ = 0;
    int flushError_ = 0;
    std::optional<std::size_t> shortRead_, shortWrite_;
    int readError_ = 0;
    int writeError_ = 0;
    LaterFault laterRead_, laterWrite_, laterFlush_;
    std::size_t flushes_ = 0;
    std::vector<Transfer> transfers_;
};

}  // namespace harrowmark::platform
