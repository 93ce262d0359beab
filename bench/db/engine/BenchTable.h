#pragma once
// The table object the engine benchmarks run their files under: opened
// exclusively by one writer, as a table is between its own flushes, so the
// figures show the cache at its most favourable setting.

#include <string>

#include "db/engine/file/BufferedFileOwner.h"

namespace cairn::bench {

class TBenchTable final : public TBufferedFileOwner {
public:
    std::string TableName() const override { return "bench"; }
    std::string ProperDataDirectoryName() const override { return "bench"; }
    bool Exclusive() const override { return true; }
    bool ReadOnly() const override { return false; }
    bool InTransaction() const override { return false; }
    bool WrittenTo() const override { return FWrittenTo; }
    void SetWrittenTo() override { FWrittenTo = true; }
    bool ForceBufferFlush() const override { return false; }
    bool StrictChangeDetection() const override { return true; }

    bool FWrittenTo = false;
};

}  // namespace cairn::bench
