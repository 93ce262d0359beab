// Encoding and decoding of the journal's records, field by field.
#include "db/engine/table/JournalRecord.h"

#include "db/engine/data/ByteCoding.h"

#include <zlib.h>

namespace cairn {

namespace {

// A file size entry is a kind byte and an i64, 9 bytes; an image entry adds a u32 length, 13 bytes
// in front of the image's own bytes.
constexpr std::size_t SizeEntryLength = 1 + 8;
constexpr std::size_t ImageEntryLength = 1 + 8 + 4;

// Covers header bytes 4 to 19 (length, salt, index) and then the payload. The magic stays outside,
// so it can be zeroed without touching the checksum, and the checksum's own field is left out as
// well.
std::uint32_t Checksum(std::span<const std::uint8_t> Header, std::span<const std::uint8_t> Payload)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, Header.data() + 4, 16);
    // zlib takes lengths as unsigned int; a record is far below 4 GiB.
    crc = crc32(crc, Payload.data(), static_cast<uInt>(Payload.size()));
    return static_cast<std::uint32_t>(crc);
}

// Reads forward through a payload; every read checks the bytes are there.
class TPayloadReader {
public:
    explicit TPayloadReader(std::span<const std::uint8_t> Payload) : FPayload(Payload) {}
    // Written as a subtraction so that a huge Count from a damaged payload cannot wrap round. FAt
    // stays within the payload as long as a successful Has for the same bytes comes before each
    // Take, which itself tests nothing.
    bool Has(std::size_t Count) const { return FPayload.size() - FAt >= Count; }
    const std::uint8_t* Take(std::size_t Count)
    {
        const std::uint8_t* at = FPayload.data() + FAt;
        FAt += Count;
        return at;
    }
    bool AtEnd() const { return FAt == FPayload.size(); }

private:
    std::span<const std::uint8_t> FPayload;
    std::size_t FAt = 0;
};

}  // namespace

std::vector<std::uint8_t> EncodeJournalRecord(const TJournalRecord& Record)
{
    // One file size and one image of 4096 bytes give 2 + 9 + 4 + 13 + 4096 = 4124 bytes, 4148 with
    // the header. The buffer is filled through a raw pointer, so this sum must match the writes
    // below exactly.
    std::size_t payload = 1 + 1 + Record.Sizes.size() * SizeEntryLength + 4;
    for (const TJournalImage& image : Record.Images)
        payload += ImageEntryLength + image.Bytes.size();
    std::vector<std::uint8_t> bytes(JournalRecordHeaderSize + payload);
    std::uint8_t* p = bytes.data() + JournalRecordHeaderSize;
    *p++ = Record.Flags;
    *p++ = static_cast<std::uint8_t>(Record.Sizes.size());
    for (const TJournalFileSize& size : Record.Sizes) {
        *p++ = size.Kind;
        PutI64(p, size.Size);
        p += 8;
    }
    PutU32(p, static_cast<std::uint32_t>(Record.Images.size()));
    p += 4;
    for (const TJournalImage& image : Record.Images) {
        *p++ = image.Kind;
        PutI64(p, image.Offset);
        PutU32(p + 8, static_cast<std::uint32_t>(image.Bytes.size()));
        p += 12;
        std::copy(image.Bytes.begin(), image.Bytes.end(), p);
        p += image.Bytes.size();
    }
    PutU32(bytes.data(), JournalMagic);
    PutU32(bytes.data() + 4, static_cast<std::uint32_t>(payload));
    PutU64(bytes.data() + 8, Record.Salt);
    PutU32(bytes.data() + 16, Record.Index);
    const std::span<const std::uint8_t> all(bytes);
    // Comes last, because the checksum reads the length, salt and index stored just above.
    PutU32(bytes.data() + 20, Checksum(all.first(JournalRecordHeaderSize), all.subspan(JournalRecordHeaderSize)));
    return bytes;
}

std::optional<std::uint32_t> JournalPayloadLength(std::span<const std::uint8_t> Header, std::uint32_t MaxPayload)
{
    // A zeroed magic is turned away here, so a finished change yields no record. The length has
    // not been checked against the CRC yet; MaxPayload bounds what a caller would read on its
    // word.
    if (Header.size() < JournalRecordHeaderSize || GetU32(Header.data()) != JournalMagic)
        return std::nullopt;
    const std::uint32_t length = GetU32(Header.data() + 4);
    if (length > MaxPayload)
        return std::nullopt;
    return length;
}

std::optional<TJournalRecord> DecodeJournalRecord(std::span<const std::uint8_t> Header,
                                                  std::span<const std::uint8_t> Payload)
{
    // The order matters: the header's size is tested before its fields are read, and the payload's
    // length before the CRC is worked out.
    if (Header.size() < JournalRecordHeaderSize || GetU32(Header.data()) != JournalMagic || GetU32(Header.data() + 4) != Payload.size() || GetU32(Header.data() + 20) != Checksum(Header, Payload))
        return std::nullopt;
    TJournalRecord record;
    record.Salt = GetU64(Header.data() + 8);
    record.Index = GetU32(Header.data() + 16);
    TPayloadReader reader(Payload);
    if (!reader.Has(2))
        return std::nullopt;
    record.Flags = *reader.Take(1);
    const std::uint8_t files = *reader.Take(1);
    for (std::uint8_t i = 0; i < files; ++i) {
        if (!reader.Has(SizeEntryLength))
            return std::nullopt;
        const std::uint8_t* p = reader.Take(SizeEntryLength);
        record.Sizes.push_back({p[0], GetI64(p + 1)});
    }
    if (!reader.Has(4))
        return std::nullopt;
    const std::uint32_t images = GetU32(reader.Take(4));
    // Nothing is reserved from this count, so one too large for the payload simply fails at the
    // first entry that is not there.
    for (std::uint32_t i = 0; i < images; ++i) {
        if (!reader.Has(ImageEntryLength))
            return std::nullopt;
        const std::uint8_t* p = reader.Take(ImageEntryLength);
        TJournalImage image;
        image.Kind = p[0];
        image.Offset = GetI64(p + 1);
        const std::uint32_t length = GetU32(p + 9);
        if (!reader.Has(length) || image.Offset < 0)
            return std::nullopt;
        const std::uint8_t* bytes = reader.Take(length);
        image.Bytes.assign(bytes, bytes + length);
        record.Images.push_back(std::move(image));
    }
    // Leftover bytes mean that the counts and the payload disagree, so the whole record is
    // refused.
    if (!reader.AtEnd())
        return std::nullopt;
    return record;
}

}  // namespace cairn
