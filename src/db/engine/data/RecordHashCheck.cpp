#include "db/engine/data/RecordHashCheck.h"

#include <utility>

#include "db/engine/data/RecordLayout.h"

namespace cairn {

TRecordHashCheck::TRecordHashCheck(const TRecordFormat& Format)
    : FFormat(Format), FLength(Format.RecordLength())
{
    if (std::thread::hardware_concurrency() <= 1) return;
    FFilling.Bytes.reserve(BatchBytes + FLength);
    FWorker = std::thread([this] { Work(); });
}

TRecordHashCheck::~TRecordHashCheck() { Finish(); }

bool TRecordHashCheck::Matches(const std::uint8_t* Slot) const
{
    const std::span<const std::uint8_t> Record(Slot, FLength);
    return FFormat.CalcRecordHash(Record) == GetRecordHash(Record);
}

void TRecordHashCheck::Add(std::int32_t Number, std::span<const std::uint8_t> Slot)
{
    if (!FWorker.joinable()) {
        if (!Matches(Slot.data())) FMismatches.push_back(Number);
        return;
    }
    FFilling.Bytes.insert(FFilling.Bytes.end(), Slot.begin(), Slot.begin() + static_cast<std::ptrdiff_t>(FLength));
    FFilling.Numbers.push_back(Number);
    if (FFilling.Bytes.size() >= BatchBytes) Hand();
}

void TRecordHashCheck::Hand()
{
    std::unique_lock Lock(FMutex);
    FChanged.wait(Lock, [this] { return FQueue.size() < MaxBatches || FFailure; });
    if (FFailure) {  // nobody takes batches any more
        FFilling.Bytes.clear();
        FFilling.Numbers.clear();
        return;
    }
    FQueue.push_back(std::move(FFilling));
    FChanged.notify_all();
    // Batches are used again: fresh ones of this size would each cost the
    // system a mapping and its page faults.
    FFilling = FSpare.empty() ? TBatch{} : std::move(FSpare.back());
    if (!FSpare.empty()) FSpare.pop_back();
    FFilling.Bytes.reserve(BatchBytes + FLength);
}

void TRecordHashCheck::Work()
{
    for (;;) {
        TBatch Batch;
        {
            std::unique_lock Lock(FMutex);
            FChanged.wait(Lock, [this] { return !FQueue.empty() || FDone; });
            if (FQueue.empty()) return;
            Batch = std::move(FQueue.front());
            FQueue.pop_front();
        }
        try {
            for (std::size_t I = 0; I < Batch.Numbers.size(); ++I)
                if (!Matches(Batch.Bytes.data() + I * FLength)) FMismatches.push_back(Batch.Numbers[I]);
            Batch.Bytes.clear();
            Batch.Numbers.clear();
            const std::lock_guard Lock(FMutex);
            FSpare.push_back(std::move(Batch));
            FChanged.notify_all();
        } catch (...) {
            // A record with BLOB fields is hashed from a copy, which can
            // fail to allocate; the caller learns of it in Mismatches.
            const std::lock_guard Lock(FMutex);
            FFailure = std::current_exception();
            FQueue.clear();
            FChanged.notify_all();
            return;
        }
    }
}

void TRecordHashCheck::Finish()
{
    if (!FWorker.joinable()) return;
    {
        const std::lock_guard Lock(FMutex);
        FDone = true;
        FChanged.notify_all();
    }
    FWorker.join();
}

std::vector<std::int32_t> TRecordHashCheck::Mismatches()
{
    if (FWorker.joinable() && !FFilling.Numbers.empty()) Hand();
    Finish();
    if (FFailure) std::rethrow_exception(FFailure);
    // Batches are taken in the order they were handed over.
    return std::move(FMismatches);
}

}  // namespace cairn
