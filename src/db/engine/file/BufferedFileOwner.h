#pragma once
// What the buffered file layer needs from the layers above it: the shared
// table object that owns a table's files, and the cursor on whose behalf a
// block is read. The runtime implements these; tests implement them by hand.

#include <string>

namespace cairn {

// The shared table object, as its files see it.
class TBufferedFileOwner {
public:
    virtual ~TBufferedFileOwner() = default;

    virtual std::string TableName() const = 0;
    virtual std::string ProperDataDirectoryName() const = 0;
    // Opened exclusively: writes may be deferred until close or cache pressure.
    virtual bool Exclusive() const = 0;
    virtual bool ReadOnly() const = 0;
    virtual bool InTransaction() const = 0;
    // Whether this process wrote to the table's files since they were opened.
    virtual bool WrittenTo() const = 0;
    virtual void SetWrittenTo() = 0;
    // Session settings: an operating-system flush after every write; the table
    // read lock held by every reading operation (so no check on a cache miss).
    virtual bool ForceBufferFlush() const = 0;
    virtual bool StrictChangeDetection() const = 0;
};

// The cursor that asks for a block.
class TBufferCursor {
public:
    virtual ~TBufferCursor() = default;

    // Takes the table's read lock (kept to the end of the cursor's current
    // operation) and returns true when another process changed the table; the
    // table's cached buffers have then been dropped and the caller restarts.
    virtual bool ReadLockTable() = 0;
    // How many blocks, the one being read first, the cursor will want next
    // in Direction; 0 when it cannot tell (the file then reads its default).
    virtual std::int32_t RecordReadAhead(std::uint8_t Direction)
    {
        (void)Direction;
        return 0;
    }
};

}  // namespace cairn
