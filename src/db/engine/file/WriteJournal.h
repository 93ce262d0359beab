#pragma once
// What the file layer asks of a table's rollback journal. A change starts
// with Begin (or with the first write that reaches a watched file); before
// any write overwrites bytes a file held when the change began, BeforeWrite
// has the original bytes in the journal (and on the disk when flushes are
// forced). Commit ends the change once its commit point is written; Undo
// puts the original bytes back after a failed write, and ends it too.
// Cover and Sync let a caller that knows its next writes journal them with
// one journal write.

#include <cstddef>
#include <cstdint>

namespace cairn {

class TEngineFile;

class TWriteJournal {
public:
    virtual ~TWriteJournal() = default;

    virtual void Begin() = 0;
    // `Count` bytes are about to be written at `Offset`; 0: the file is cut there.
    virtual void BeforeWrite(TEngineFile& File, std::int64_t Offset, std::size_t Count) = 0;
    virtual void Cover(TEngineFile& File, std::int64_t Offset, std::int64_t Count) = 0;
    virtual void Sync() = 0;
    virtual void Commit() = 0;
    // Best effort: a journal it cannot play back stays for the next process.
    virtual void Undo() noexcept = 0;
};

}  // namespace cairn
