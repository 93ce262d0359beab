#pragma once
// What a table's data, index and BLOB files share above the block cache: a
// header that starts with the table file prefix and carries an IsDirty flag.
// Its update stamp tells other sessions and processes that the file changed,
// so the stamp is kept here once for all three.
//
// THeader derives from TTableFilePrefix and has a bool IsDirty. Not
// thread-safe, like the buffered file beneath.

#include <cstdint>

#include "db/engine/data/TableFilePrefix.h"
#include "db/engine/file/BufferedFile.h"

namespace cairn {

template <class THeader>
class TTableFile : public TBufferedFile {
public:
    using TBufferedFile::TBufferedFile;

    std::int32_t LastUpdateStamp() const override { return static_cast<std::int32_t>(FHeader.UpdateStamp); }

    // Counts a change; the header is written later.
    void UpdateHeaderStamp() override
    {
        ++FHeader.UpdateStamp;
        FHeader.IsDirty = true;
        MarkWrittenTo();
    }

    // Reads the header again; true when another writer has moved the stamp.
    bool CheckForChanges() override
    {
        const std::uint32_t Stamp = FHeader.UpdateStamp;
        ReadHeader();
        return FHeader.UpdateStamp != Stamp;
    }

protected:
    THeader FHeader;
};

}  // namespace cairn
