#pragma once
// TEngineFile: one logical open of a base file. It goes through the file
// registry to open, create, close, delete and rename, and turns every failure
// into an engine error (ECairnEngineError) naming ProperFileName():
//   a missing file 11010; a failure of the registry its code (11012, 11013,
//   11014, 11016, 11023, 11025, 11047); a short read 9217 (unless the caller
//   accepts fewer bytes); a short write 9218.
//
// Strings on file are a length byte followed by that many 8-bit characters
// (at most 255; longer strings are cut).
//
// Set FileName, InMemory, Exclusive, Hidden and Temporary before opening.
// Seek followed by Read or Write should be done under LockFile()/UnlockFile()
// (or a TFileSectionLock) when other threads use the same path.
//
// Ownership: the engine (and its file registry) outlives this object. Destroying an open file closes
// it (errors ignored). Not thread-safe itself: one user at a time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace cairn {

class TBaseFile;
class TDataEngine;
class TFileRegistry;
class TWriteJournal;

class TEngineFile {
public:
    // Uses the engine's file registry.
    explicit TEngineFile(TDataEngine& DataEngine);
    virtual ~TEngineFile();
    TEngineFile(const TEngineFile&) = delete;
    TEngineFile& operator=(const TEngineFile&) = delete;

    // The name errors carry; the file name unless a subclass knows better.
    virtual std::string ProperFileName() const;
    virtual void OpenFile();
    virtual void CloseFile();
    virtual void CreateFile();
    virtual void DeleteFile();
    virtual void RenameFile(const std::string& NewFileName);
    // Copies the whole file into a new file `FileName` on the same medium
    // (created, or emptied when it exists and is not in use).
    virtual void CopyToFile(const std::string& FileName);
    // Replaces the whole content with that of the file `FileName` on the same
    // medium; the position ends at the start.
    virtual void CopyFromFile(const std::string& FileName);
    // Copies `Count` bytes from this file's position to `Target`'s position.
    virtual void CopyTo(TEngineFile& Target, std::int64_t Count);
    // Copies `Count` bytes from `Source`'s position to this file's position.
    virtual void CopyFrom(TEngineFile& Source, std::int64_t Count);
    // Moves `Source`'s position on by `Count` bytes without copying.
    virtual void SkipFrom(TEngineFile& Source, std::int64_t Count);
    // Reads `Count` bytes; raises 9217 when fewer arrive unless IgnoreLessBytes.
    // Returns the number of bytes read.
    virtual std::int64_t Read(void* Buffer, std::size_t Count, bool IgnoreLessBytes = false);
    virtual std::string ReadString();
    // Writes `Count` bytes (0: set the end of the file here); raises 9218 when
    // fewer are written.
    virtual void Write(const void* Buffer, std::size_t Count);
    // Forces the file to the device (memory files: nothing).
    virtual void Flush();
    // Fills `Into` with the bytes at `Offset` as the file holds them when
    // this object knows them without reading (a cache's images); false
    // otherwise. Neither the position nor the file changes.
    virtual bool KnownBytes(std::int64_t Offset, std::span<std::uint8_t> Into);
    // Writes that the operating system took at least in part, failed ones
    // included: whether a failed operation may have changed the file.
    std::int64_t WritesTaken() const { return FWritesTaken; }

    void WriteString(const std::string& Value);
    std::int64_t Seek(std::int32_t Origin, std::int64_t Position);
    std::int64_t GetPos();
    // The file's size, without moving the position.
    std::int64_t GetSize();
    // Locks (Lock true) or unlocks a byte range without waiting; false when
    // refused. Note the order: length, then offset.
    bool LockRegion(bool Lock, std::uint64_t Length, std::uint64_t Offset);
    bool Exists();
    // Enter and leave the base file's file section (recursive).
    void LockFile();
    void UnlockFile();

    const std::string& FileName() const { return FFileName; }
    void SetFileName(std::string Value) { FFileName = std::move(Value); }
    bool InMemory() const { return FInMemory; }
    void SetInMemory(bool Value) { FInMemory = Value; }
    bool Exclusive() const { return FExclusive; }
    void SetExclusive(bool Value) { FExclusive = Value; }
    bool ReadOnly() const { return FReadOnly; }
    bool MarkedReadOnly() const { return FMarkedReadOnly; }
    bool IsOpen() const { return FIsOpen; }
    bool Temporary() const { return FTemporary; }
    void SetTemporary(bool Value) { FTemporary = Value; }
    // CreateFile refuses (11013) a name that exists, also as a link.
    void SetCreateExclusive(bool Value) { FCreateExclusive = Value; }
    bool Hidden() const { return FHidden; }
    void SetHidden(bool Value) { FHidden = Value; }
    std::int32_t Handle() const { return FHandle; }
    TBaseFile* BaseFile() const { return FBaseFile; }
    TFileRegistry& Registry() const { return FRegistry; }
    TDataEngine& DataEngine() const { return FDataEngine; }
    // Every write (and cut) is announced to `Journal` first; null: none.
    void SetJournal(TWriteJournal* Journal) { FJournal = Journal; }

protected:
    friend class TFileSectionLock;

    // Raises `ErrorCode` naming this file.
    [[noreturn]] void RaiseFileError(std::uint16_t ErrorCode) const;
    // Raises the code behind a negated registry result.
    [[noreturn]] void RaiseResult(std::int32_t Result) const;
    TBaseFile& OpenBase() const;
    // Told of every write (0 bytes: a cut there) after the journal has its
    // original bytes and before it goes out: what was known of those bytes
    // no longer holds.
    virtual void Overwriting(std::int64_t Offset, std::size_t Count) noexcept;

private:
    // Takes a registry result: the new handle, or raises its code.
    void Attach(std::int32_t Result, TBaseFile* Base, bool ReadOnly, bool MarkedReadOnly);

    TDataEngine& FDataEngine;
    TFileRegistry& FRegistry;
    bool FInMemory = false;
    TBaseFile* FBaseFile = nullptr;
    std::string FFileName;
    std::int32_t FHandle = 0;
    bool FExclusive = false;
    bool FReadOnly = false;
    bool FMarkedReadOnly = false;
    bool FIsOpen = false;
    bool FTemporary = false;
    bool FCreateExclusive = false;
    bool FHidden = false;
    std::int64_t FWritesTaken = 0;
    TWriteJournal* FJournal = nullptr;
};

// Holds an open file's file section for a scope (raises 11014 when the file
// is not open).
class TFileSectionLock {
public:
    explicit TFileSectionLock(TEngineFile& File);
    ~TFileSectionLock();
    TFileSectionLock(const TFileSectionLock&) = delete;
    TFileSectionLock& operator=(const TFileSectionLock&) = delete;

private:
    TBaseFile& FBaseFile;
};

}  // namespace cairn
