#pragma once
// The fixed settings of the engine and their defaults. The engine component
// may change them only while the engine is not initialised.

#include <cstdint>
#include <string>

namespace cairn {

inline constexpr std::int64_t DefaultMaximumFileSize = 4'000'000'000;
inline constexpr std::int64_t LargeMaximumFileSize = 128'000'000'000;
inline constexpr std::int64_t DefaultMaximumNumRecords = 200'000'000;
inline constexpr std::int64_t LargeMaximumNumRecords = 1'000'000'000;

// The engine's signature: its MD5 digest goes into every table file header and
// is compared when a file is opened, so this default must never change.
inline constexpr const char* DefaultEngineSignature = "CairnTable";

struct TEngineSettings {
    std::string FDataExtension = ".dat";
    std::string FIndexExtension = ".idx";
    std::string FBlobExtension = ".blb";
    std::string FDataBackupExtension = ".dbk";
    std::string FIndexBackupExtension = ".ibk";
    std::string FBlobBackupExtension = ".bbk";
    std::string FDataUpgradeExtension = ".dup";
    std::string FIndexUpgradeExtension = ".iup";
    std::string FBlobUpgradeExtension = ".bup";
    std::string FDataTempExtension = ".dat";
    std::string FIndexTempExtension = ".idx";
    std::string FBlobTempExtension = ".blb";
    // The rollback journal beside a table's files.
    std::string FJournalExtension = ".jnl";
    // The marker of a restructure in progress.
    std::string FRestructureExtension = ".swp";
    std::string FLockFileName = "cairn.lck";

    std::uint32_t FMaxDataBufferSize = 32768;
    std::uint32_t FMaxDataBufferCount = 8192;
    std::uint32_t FMaxIndexBufferSize = 65536;
    std::uint32_t FMaxIndexBufferCount = 8192;
    std::uint32_t FMaxBlobBufferSize = 32768;
    std::uint32_t FMaxBlobBufferCount = 8192;

    // Milliseconds slept between two attempts at a lock-file lock.
    std::uint32_t FReadLockWaitTime = 3;
    std::uint32_t FWriteLockWaitTime = 3;
    std::uint32_t FTransLockWaitTime = 3;
    std::uint16_t FReadLockRetries = 32768;
    std::uint16_t FWriteLockRetries = 32768;
    std::uint16_t FTransLockRetries = 32768;

    std::int64_t FMaximumFileSize = DefaultMaximumFileSize;
    std::int64_t FMaximumNumRecords = DefaultMaximumNumRecords;

    bool LargeFileSupport() const { return FLargeFileSupport; }
    // Sets the flag and the two maxima to the defaults that go with it.
    void SetLargeFileSupport(bool Value)
    {
        FLargeFileSupport = Value;
        FMaximumFileSize = Value ? LargeMaximumFileSize : DefaultMaximumFileSize;
        FMaximumNumRecords = Value ? LargeMaximumNumRecords : DefaultMaximumNumRecords;
    }

private:
    // Only SetLargeFileSupport changes it: the small layout's maxima under the
    // large lock layout would let records reach the lock regions' bytes.
    bool FLargeFileSupport = false;
};

}  // namespace cairn
