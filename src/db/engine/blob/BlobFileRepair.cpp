// The BLOB file's header checks: CheckHeader raises at the first finding,
// RepairHeader reports every finding and, unless only verifying, fixes it.

#include <algorithm>

#include "db/engine/blob/BlobFile.h"
#include "db/engine/core/ErrorCodes.h"
#include "db/engine/data/DataFile.h"
#include "db/engine/data/DataHeader.h"

namespace cairn {

void TBlobFile::CheckHeader()
{
    // Blocks are numbered from 1 and 0 ends the free chain, so with 4 blocks in use the head may
    // be 0 to 4. An empty file has NextEndingBlock 1, the lowest value accepted.
    const std::int32_t free = FHeader.NextFreeBlock;
    if (FHeader.NextEndingBlock < 1 || free < 0 || free > IOBlocksUsed()) RaiseTableError(CAIRN_HEADERCORRUPT);
}

bool TBlobFile::RepairHeader(TBufferCursor* Cursor, bool VerifyOnly)
{
    // A null cursor or one of another type gives null here: the messages are dropped, but the
    // findings still decide the result.
    auto* logCursor = dynamic_cast<TRepairLogCursor*>(Cursor);
    return RepairHeader(VerifyOnly, [logCursor](const std::string& Message) {
        if (logCursor != nullptr) logCursor->LogMessage(Message);
    });
}

bool TBlobFile::RepairHeader(bool VerifyOnly, const TLog& Log)
{
    bool found = false;
    // Reports a finding; true when it is to be fixed.
    const auto finding = [&](const std::string& Message) {
        found = true;
        if (Log) Log(VerifyOnly ? Message : Message + ", error fixed");
        return !VerifyOnly;
    };
    // A file shorter than its header counts as having no blocks instead of a negative number.
    const std::int64_t blockBytes = std::max<std::int64_t>(0, GetSize() - HeaderSize());
    const std::int64_t blocks = ValidBlockSize() ? blockBytes / FBlobBlockSize : 0;
    // The finding comes last in the condition because calling it logs; when only verifying it
    // returns false and the file stays untouched.
    if (ValidBlockSize() && blockBytes % FBlobBlockSize != 0 &&
        finding("BLOB blocks not aligned on even block size boundaries")) {
        TFileSectionLock section(*this);
        // With a 512-byte header, 1000-byte blocks and a file of 2700 bytes, 2 whole blocks and
        // 188 stray bytes remain, so the position is 2512.
        Seek(0, HeaderSize() + blocks * FBlobBlockSize);
        Write(nullptr, 0);
    }
    if (FHeader.NextEndingBlock != blocks + 1 && finding("Physical BLOB block count not correct"))
        FHeader.NextEndingBlock = static_cast<std::int32_t>(blocks + 1);
    if ((FHeader.NextFreeBlock < 0 || FHeader.NextFreeBlock > blocks) &&
        finding("Invalid free BLOB block pointer in header"))
        FHeader.NextFreeBlock = 0;
    if (!VerifyOnly) {
        FHeader.VersionNum = CurrentVersionNum;
        FHeader.IsDirty = true;
    }
    // False means something was found, even if all of it has been fixed.
    return !found;
}

}  // namespace cairn
