/*
 * Collects record images in one preallocated buffer and hashes them together, then compares the
 * results with the stored hashes. Add flushes a full batch by itself. The caller must call Flush
 * after the last Add, or the records of a partial batch are never compared.
 */
#include "db/engine/data/RecordHashBatch.h"

#include "db/engine/data/RecordLayout.h"

namespace cairn {

TRecordHashBatch::TRecordHashBatch(const TRecordFormat& Format, TWrong Wrong)
    : FFormat(Format), FWrong(std::move(Wrong)), FImages(Md5LaneCount * Format.RecordLength())
{
}

void TRecordHashBatch::Add(std::int32_t Number, std::span<const std::uint8_t> Record)
{
    FFormat.CopyHashedImage(Record, FImages.data() + FCount * FFormat.RecordLength());
    FNumbers[FCount] = Number;
    // Taken from the record, as the image may have its leading bytes zeroed.
    FStored[FCount] = GetRecordHash(Record);
    if (++FCount == Md5LaneCount) Flush();
}

void TRecordHashBatch::Flush()
{
    const std::size_t Count = FCount;
    // Reset before Wrong runs, so a nested Flush returns at once. Wrong must not call Add, which
    // would overwrite entries the loop below still reads.
    FCount = 0;
    if (Count == 0) return;
    std::array<const std::uint8_t*, Md5LaneCount> Hashed{};
    for (std::size_t I = 0; I < Count; ++I)
        Hashed[I] = FImages.data() + I * FFormat.RecordLength() + RecordFieldsOffset;
    std::array<TMd5Digest, Md5LaneCount> Hashes;
    Md5Lanes(std::span(Hashed.data(), Count), FFormat.RecordLength() - RecordFieldsOffset, Hashes);
    for (std::size_t I = 0; I < Count; ++I)
        if (Hashes[I] != FStored[I]) FWrong(FNumbers[I], Hashes[I]);
}

}  // namespace cairn
