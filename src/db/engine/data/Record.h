#pragma once
// TRecord: one cached record slot of a data file (layout in RecordLayout.h).
// The in-memory image is the plain slot; the disk image is enciphered when
// the table is (each slot a unit of its own).

#include <cstdint>
#include <span>

#include "db/engine/core/Md5.h"
#include "db/engine/file/Buffer.h"

namespace cairn {

class TDataFile;

class TRecord : public TBuffer {
public:
    TRecord(TDataFile& dataFile, std::uint32_t recordLength);

    void Read(std::span<const std::uint8_t> diskImage) override;
    void Write(std::span<std::uint8_t> diskImage) override;

    std::uint8_t Status() const;
    void SetStatus(std::uint8_t value);
    // The next free slot while the status is 1 (free), else 0.
    std::int32_t NextFreeNumber() const;
    void SetNextFreeNumber(std::int32_t value);
    // Bytes 1 to 4 as they are; setting them does not mark the slot dirty.
    std::int32_t OriginalNumber() const;
    void SetOriginalNumber(std::int32_t value);
    std::int32_t ID() const;
    void SetID(std::int32_t value);
    TMd5Digest Hash() const;
    void SetHash(const TMd5Digest& value);

private:
    TDataFile& FDataFile;
};

}  // namespace cairn
