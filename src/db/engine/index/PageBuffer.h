#pragma once
// TPageBuffer: the cached form of one index page in the index file's block
// cache. It keeps the page unpacked (TPage) and the disk image it came from,
// so that a page read for one index can be unpacked again for another (pages
// move between trees through the free chain). A disk image that does not
// unpack leaves the buffer marked invalid; the index file raises 8965 when
// such a page is asked for, never while the cache is filling.

#include <vector>

#include "db/engine/file/Buffer.h"
#include "db/engine/index/Page.h"

namespace cairn {

class TIndexFile;

class TPageBuffer : public TBuffer {
public:
    explicit TPageBuffer(TIndexFile& File);

    void Initialize(std::int32_t DefinitionPos) override;
    void Read(std::span<const std::uint8_t> DiskImage) override;
    void Write(std::span<std::uint8_t> DiskImage) override;
    void Copy(const TBuffer& Source) override;

    TPage& Page() { return FPage; }
    bool Valid() const { return FValid; }
    // Unpacks the last disk image again for another key format; false when
    // the page has unwritten changes or the image does not fit the format.
    bool Reformat(const TKeyFormat& Format);

private:
    TIndexFile& FIndexFile;
    TPage FPage;
    std::vector<std::uint8_t> FImage;  // plain (deciphered) disk image
    bool FValid = true;
};

}  // namespace cairn
