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

class TFaultInjectingFileSystem final : public TForwardingFileSystem {
public:
    enum class TTransferKind { Read,
                               Write };

    struct TTransfer {
        TTransferKind Kind;
        std::uint64_t Offset;
        std::size_t Count;
    };

    explicit TFaultInjectingFileSystem(TFileSystem& target);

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

    std::vector<TTransfer> Transfers() const;
    std::size_t Reads() const;
    std::size_t Writes() const;
    std::size_t Flushes() const;
    void ClearTransfers();

    std::unique_ptr<TFile> Open(const std::string& path, const TFileOpenOptions& options,
                                int& error) override;

private:
    class TFaultyFile;

    // What a transfer of `count` bytes may do: the bytes to pass on, or an error.
    struct TVerdict {
        std::size_t Count;
        int Error;
    };
    // A countdown to one failure of a kind of call.
    struct TLaterFault {
        std::optional<std::size_t> Passing;
        int Error = 0;
        bool Lasting = false;
        // The error when this call is the one to fail, else 0.
        int Next();
    };

    TVerdict Judge(TTransferKind kind, std::uint64_t offset, std::size_t count);
    int FlushError();

    mutable std::mutex FMutex;
    int FOpenError = 0;
    int FWritableOpenError = 0;
    int FFlushError = 0;
    std::optional<std::size_t> FShortRead, FShortWrite;
    int FReadError = 0;
    int FWriteError = 0;
    TLaterFault FLaterRead, FLaterWrite, FLaterFlush;
    std::size_t FFlushes = 0;
    std::vector<TTransfer> FTransfers;
};

}  // namespace harrowmark::platform
