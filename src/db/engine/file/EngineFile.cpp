#include "db/engine/file/EngineFile.h"
#include "db/engine/file/WriteJournal.h"

#include "db/engine/core/DataEngine.h"
#include "db/engine/file/BaseFile.h"
#include "db/engine/file/FileRegistry.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace cairn {

TEngineFile::TEngineFile(TDataEngine& DataEngine)
    : FDataEngine(DataEngine), FRegistry(DataEngine.Service<TFileRegistry>())
{
}

TEngineFile::~TEngineFile()
{
    // Calls the registry rather than CloseFile, which raises on a failing result; an exception
    // must not leave a destructor.
    if (FIsOpen && FBaseFile != nullptr)
        FRegistry.CloseFile(*FBaseFile, FInMemory, FHandle);
}

std::string TEngineFile::ProperFileName() const
{
    return FFileName;
}

void TEngineFile::RaiseFileError(std::uint16_t ErrorCode) const
{
    TErrorNames names;
    names.TableName = ProperFileName();
    FDataEngine.RaiseError(ErrorCode, names);
}

void TEngineFile::RaiseResult(std::int32_t Result) const
{
    // Registry failures are negated error codes: -11013 is raised as 11013.
    RaiseFileError(static_cast<std::uint16_t>(-Result));
}

TBaseFile& TEngineFile::OpenBase() const
{
    if (!FIsOpen || FBaseFile == nullptr) {
        FDataEngine.SetOSErrorNumber(CAIRN_OSEBADF, EBADF);
        RaiseFileError(CAIRN_OSEBADF);
    }
    return *FBaseFile;
}

void TEngineFile::OpenFile()
{
    if (FIsOpen)
        return;
    if (!FRegistry.FileExists(FFileName, FInMemory, FHidden))
        RaiseFileError(CAIRN_OSENOENT);
    TBaseFile* base = nullptr;
    bool readOnly = false;
    bool markedReadOnly = false;
    const std::int32_t result = FRegistry.OpenFile(FFileName, FInMemory, FHidden, FTemporary,
                                                   FExclusive, readOnly, markedReadOnly, base);
    Attach(result, base, readOnly, markedReadOnly);
}

void TEngineFile::Attach(std::int32_t Result, TBaseFile* Base, bool ReadOnly, bool MarkedReadOnly)
{
    // Handles are positive. Raising before the first assignment leaves the object closed when an
    // open or create fails.
    if (Result <= 0)
        RaiseResult(Result);
    FBaseFile = Base;
    FHandle = Result;
    FReadOnly = ReadOnly;
    FMarkedReadOnly = MarkedReadOnly;
    FIsOpen = true;
}

void TEngineFile::CloseFile()
{
    if (!FIsOpen)
        return;
    // The fields are cleared before the registry is called, so a failing close still leaves the
    // object closed and the destructor does not close the same handle twice.
    TBaseFile* base = std::exchange(FBaseFile, nullptr);
    const std::int32_t handle = std::exchange(FHandle, 0);
    FIsOpen = false;
    const std::int32_t result = FRegistry.CloseFile(*base, FInMemory, handle);
    if (result < 0)
        RaiseResult(result);
}

void TEngineFile::CreateFile()
{
    // The registry refuses to create a name that is in use, and this object's own handle would
    // count as a use.
    if (FIsOpen)
        CloseFile();
    TBaseFile* base = nullptr;
    const std::int32_t result = FRegistry.CreateFile(FFileName, FInMemory, FHidden, FTemporary, base, FCreateExclusive);
    Attach(result, base, false, false);
}

void TEngineFile::DeleteFile()
{
    const std::int32_t result = FRegistry.DeleteFile(FFileName, FInMemory);
    if (result < 0)
        RaiseResult(result);
}

void TEngineFile::RenameFile(const std::string& NewFileName)
{
    const std::int32_t result = FRegistry.RenameFile(FFileName, FInMemory, NewFileName);
    if (result < 0)
        RaiseResult(result);
    // Changed only after success, so a refused rename leaves the object naming the file it had.
    // The registry refuses while any handle is open, this object's included.
    FFileName = NewFileName;
}

void TEngineFile::CopyToFile(const std::string& FileName)
{
    TEngineFile target(FDataEngine);
    target.SetFileName(FileName);
    target.SetInMemory(FInMemory);
    target.CreateFile();
    // Held from saving the position to restoring it, so other users of the section cannot move it
    // in between. If the copy raises, the position is not restored.
    TFileSectionLock section(*this);
    const std::int64_t position = GetPos();
    Seek(0, 0);
    target.CopyFrom(*this, GetSize());
    Seek(0, position);
    target.CloseFile();
}

void TEngineFile::CopyFromFile(const std::string& FileName)
{
    TEngineFile source(FDataEngine);
    source.SetFileName(FileName);
    source.SetInMemory(FInMemory);
    source.OpenFile();
    TFileSectionLock section(*this);
    Seek(0, 0);
    CopyFrom(source, source.GetSize());
    Write(nullptr, 0);  // whatever the old content had beyond the copy goes
    Seek(0, 0);
    source.CloseFile();
}

void TEngineFile::CopyTo(TEngineFile& Target, std::int64_t Count)
{
    Target.CopyFrom(*this, Count);
}

void TEngineFile::CopyFrom(TEngineFile& Source, std::int64_t Count)
{
    std::array<std::uint8_t, 65536> chunk;
    // 150000 bytes go as 65536, 65536 and 18928. A source that ends early raises from Read, and a
    // count of zero or less copies nothing.
    while (Count > 0) {
        const auto part = static_cast<std::size_t>(std::min<std::int64_t>(Count, chunk.size()));
        Source.Read(chunk.data(), part);
        Write(chunk.data(), part);
        Count -= static_cast<std::int64_t>(part);
    }
}

void TEngineFile::SkipFrom(TEngineFile& Source, std::int64_t Count)
{
    Source.Seek(1, Count);
}

std::int64_t TEngineFile::Read(void* Buffer, std::size_t Count, bool IgnoreLessBytes)
{
    const std::int64_t read = OpenBase().Read(FHandle, Buffer, Count);
    if (read < 0 || (!IgnoreLessBytes && static_cast<std::size_t>(read) != Count))
        RaiseFileError(CAIRN_READERR);
    return read;
}

std::string TEngineFile::ReadString()
{
    std::uint8_t length = 0;
    Read(&length, 1);
    std::string value(length, '\0');
    if (length > 0)
        Read(value.data(), length);
    return value;
}

void TEngineFile::Write(const void* Buffer, std::size_t Count)
{
    const std::int64_t at = GetPos();
    if (FJournal != nullptr)
        FJournal->BeforeWrite(*this, at, Count);
    Overwriting(at, Count);
    const std::int64_t written = OpenBase().Write(FHandle, Buffer, Count);
    if (written > 0)
        ++FWritesTaken;
    if (written < 0 || static_cast<std::size_t>(written) != Count)
        RaiseFileError(CAIRN_WRITEERR);
}

bool TEngineFile::KnownBytes(std::int64_t, std::span<std::uint8_t>)
{
    return false;
}

void TEngineFile::Overwriting(std::int64_t, std::size_t) noexcept {}

void TEngineFile::WriteString(const std::string& Value)
{
    // A 300-character value is cut to 255, the most one length byte can hold. Length and
    // characters go out in one Write.
    const auto length = static_cast<std::uint8_t>(std::min<std::size_t>(Value.size(), 255));
    std::array<std::uint8_t, 256> record{};
    record[0] = length;
    std::copy_n(Value.begin(), length, record.begin() + 1);
    Write(record.data(), std::size_t{1} + length);
}

void TEngineFile::Flush()
{
    if (!OpenBase().Flush(FHandle))
        RaiseFileError(FDataEngine.OSErrorNumber() != 0 ? FDataEngine.OSErrorNumber()
                                                        : CAIRN_OSUNKNOWN);
}

std::int64_t TEngineFile::Seek(std::int32_t Origin, std::int64_t Position)
{
    const std::int64_t result = OpenBase().Seek(FHandle, Origin, Position);
    if (result < 0) {
        FDataEngine.SetOSErrorNumber(CAIRN_OSUNKNOWN, EINVAL);
        RaiseFileError(CAIRN_OSUNKNOWN);
    }
    return result;
}

std::int64_t TEngineFile::GetPos()
{
    return Seek(1, 0);
}

std::int64_t TEngineFile::GetSize()
{
    const std::int64_t size = OpenBase().FileSize();
    if (size < 0)
        RaiseFileError(FDataEngine.OSErrorNumber() != 0 ? FDataEngine.OSErrorNumber()
                                                        : CAIRN_OSUNKNOWN);
    return size;
}

bool TEngineFile::LockRegion(bool Lock, std::uint64_t Length, std::uint64_t Offset)
{
    TBaseFile& base = OpenBase();
    return Lock ? base.Lock(Length, Offset) : base.Unlock(Length, Offset);
}

bool TEngineFile::Exists()
{
    return FRegistry.FileExists(FFileName, FInMemory, FHidden);
}

void TEngineFile::LockFile()
{
    OpenBase().LockFileSection();
}

void TEngineFile::UnlockFile()
{
    OpenBase().UnlockFileSection();
}

// OpenBase raises before the section is entered, so a failed construction has nothing to release.
// Keep the file open for the lock's lifetime: the last close of a physical file destroys the base
// file referred to here.
TFileSectionLock::TFileSectionLock(TEngineFile& File) : FBaseFile(File.OpenBase())
{
    FBaseFile.LockFileSection();
}

TFileSectionLock::~TFileSectionLock()
{
    FBaseFile.UnlockFileSection();
}

}  // namespace cairn
