#pragma once
// TChangeJournal: a table's rollback journal, the file `<table>.jnl` beside
// its data file (record layout in JournalRecord.h). It makes every change of
// the table atomic against a killed process and, with the session's
// ForceBufferFlush, against a power cut:
//  1. A change begins with the first write that reaches a watched file (or
//     with Begin) and notes each file's size then. Before a write overwrites
//     bytes inside that size, their original image is in the journal, and on
//     the disk when flushes are forced; cuts are covered the same way.
//     Bytes past the old size need no image: playing back cuts them off.
//  2. The commit point is the write of the data header, the change's last
//     write. Commit then zeroes the journal's first record. That write need
//     not reach the disk: a journal found later whose data-header image
//     differs from the data header on the disk belongs to a change that
//     reached its commit point, and is only cleared (finished). A change
//     that writes the data header and then anything else says so in its
//     next record, and is always played back.
//  3. A journal whose first record is valid and whose writer holds no lock
//     is hot: the next holder of the table's write lock, and any process
//     opening the table, plays it back (the images written, each file cut to
//     its old size, the files flushed) before it reads or writes, and then
//     clears it. Playing back again after a crash in the middle of it gives
//     the same files.
//  4. A failed write in this process is undone at once from the journal
//     (Undo), which ends the change; what cannot be undone stays hot.
//
// Not thread-safe: it belongs to one shared table object and is used under
// that table's write lock.

#include "db/engine/file/EngineFile.h"
#include "db/engine/file/WriteJournal.h"
#include "db/engine/table/JournalRecord.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace cairn {

class TBufferedFileOwner;

class TChangeJournal final : public TWriteJournal {
public:
    static constexpr std::size_t FileKinds = 3;  // data, index, BLOB
    using TFiles = std::array<TEngineFile*, FileKinds>;

    TChangeJournal(TDataEngine& DataEngine, const TBufferedFileOwner& Owner);
    ~TChangeJournal() override;

    // The journal's path; closes the journal file.
    void SetFileName(const std::string& Path, bool InMemory);
    // The file of one kind; null stops watching it.
    void Watch(std::size_t Kind, TEngineFile* File);

    void Begin() override;
    void BeforeWrite(TEngineFile& File, std::int64_t Offset, std::size_t Count) override;
    void Cover(TEngineFile& File, std::int64_t Offset, std::int64_t Count) override;
    void Sync() override;
    // Raises only when the journal cannot be cleared and the data header
    // would not tell the change is complete.
    void Commit() override;
    void Undo() noexcept override;
    bool Active() const { return FActive; }

    // Whether the journal file holds a change not known to be over (one read).
    bool Hot();
    // Finishes or undoes the change the journal file holds through Files (a
    // null file is missing: its images are skipped) and clears the journal.
    // True when it played the change back.
    bool Recover(const TFiles& Files);
    // Closes the journal file (a change in progress is committed first).
    void Close();
    // Deletes the journal file; false when it is hot (then it stays).
    bool DeleteIfCold();

private:
    std::size_t KindOf(const TEngineFile& File) const;
    std::int64_t SizeBefore(std::size_t Kind, TEngineFile& File);
    TEngineFile& JournalFile();
    bool OpenIfExists();
    void WriteRecord();
    // Ends the change in progress; true when the journal holds some of it.
    bool End();
    void Clear(bool ForceFlush);
    bool PlayBack(const TFiles& Files, bool EvenIfCommitted);

    TDataEngine& FDataEngine;
    const TBufferedFileOwner& FOwner;
    std::unique_ptr<TEngineFile> FFile;
    TFiles FWatched{};
    // The change in progress.
    bool FActive = false;
    bool FPlaying = false;
    std::uint64_t FSalt = 0;
    std::uint32_t FRecords = 0;
    std::int64_t FEnd = 0;
    std::array<std::int64_t, FileKinds> FSizes{};
    // Covered regions of each file: start -> end.
    std::array<std::map<std::int64_t, std::int64_t>, FileKinds> FCovered;
    std::vector<TJournalImage> FPending;
    bool FHeaderWritten = false;
    bool FHeaderNotLast = false;
    bool FFlagWritten = false;
};

}  // namespace cairn
