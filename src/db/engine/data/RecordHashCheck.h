#pragma once
// TRecordHashCheck: compares active records with their stored hashes on a
// thread of its own while the caller's pass over the slots goes on. The
// hash is most of the processor time of a pass over a whole table, and
// nothing else in such a pass waits for it, so on a machine with a second
// core the pass takes little more than its other work.
//
// Slots are copied into batches of about BatchBytes; at most MaxBatches are
// held at once, so memory stays bounded whatever the table's size. Where
// only one core is available the hashes are compared in Add itself.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "db/engine/data/RecordFormat.h"

namespace cairn {

class TRecordHashCheck {
public:
    static constexpr std::size_t BatchBytes = 256 * 1024;
    static constexpr std::size_t MaxBatches = 4;

    explicit TRecordHashCheck(const TRecordFormat& Format);
    ~TRecordHashCheck();
    TRecordHashCheck(const TRecordHashCheck&) = delete;
    TRecordHashCheck& operator=(const TRecordHashCheck&) = delete;

    // Slot Number, an active record of the format's length.
    void Add(std::int32_t Number, std::span<const std::uint8_t> Slot);
    // Waits for every record added and gives the numbers whose hash is not
    // correct, in ascending order. Call once, after the last Add.
    std::vector<std::int32_t> Mismatches();

private:
    struct TBatch {
        std::vector<std::uint8_t> Bytes;
        std::vector<std::int32_t> Numbers;
    };

    bool Matches(const std::uint8_t* Slot) const;
    void Hand();  // FFilling to the worker
    void Work();
    void Finish();

    const TRecordFormat& FFormat;
    const std::size_t FLength;
    TBatch FFilling;
    std::vector<std::int32_t> FMismatches;  // the worker's, or Add's without one

    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<TBatch> FQueue;
    std::vector<TBatch> FSpare;  // done with, to be filled again
    bool FDone = false;
    std::exception_ptr FFailure;
    std::thread FWorker;  // last: started once everything above exists
};

}  // namespace cairn
