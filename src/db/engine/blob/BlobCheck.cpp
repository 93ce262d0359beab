/*
 * Checks a BLOB file by marking what each block is used for and noting every contradiction as a
 * line of text. CheckBlobFile takes the header's findings first, then lets one walker follow the
 * free chain, then the chain of each reference, and last look for blocks nobody reached. That
 * order matters: values are compared with marks the free chain left, and the final sweep means
 * something only after both walks. CollectBlobReferences supplies the references, one record image
 * at a time.
 */
#include "db/engine/blob/BlobCheck.h"

#include <algorithm>

#include "db/engine/blob/BlobFile.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DataTypes.h"

namespace cairn {

namespace {

// Holds the latest use only: a block on the free chain that a value also reaches ends as InValue.
enum TBlockUse : std::uint8_t { Unseen = 0,
                                OnFreeChain = 1,
                                InValue = 2 };

// References the file and the findings list without owning them, so both must outlive the walker.
class TBlobWalker {
public:
    TBlobWalker(TBlobFile& File, std::vector<std::string>& Findings)
        : FFile(File),
          FFindings(Findings),
          FBlocks(static_cast<std::int32_t>(std::clamp<std::int64_t>(
              (File.GetSize() - File.HeaderSize()) / File.IOBlockSize(), 0, std::max(File.IOBlocksUsed(), 0)))),
          FUse(static_cast<std::size_t>(FBlocks) + 1, Unseen)
    {
    }

    void WalkFreeChain();
    void WalkValue(const TBlobFieldReference& Reference);
    void ReportUnreached();

private:
    // Every number read from disk must pass this before it indexes FUse or is fetched; 0, the end
    // of a chain, fails it too.
    bool Valid(std::int32_t Number) const { return Number >= 1 && Number <= FBlocks; }
    TBlockHeader HeaderOf(std::int32_t Number);
    // Marks a block of a value; false when it was reached before.
    bool Claim(std::int32_t Number, const std::string& Where);

    TBlobFile& FFile;
    std::vector<std::string>& FFindings;
    // With a header counting 5 blocks and a file holding 3 whole ones, this is 3.
    std::int32_t FBlocks;  // whole blocks both counted and present in the file
    // Indexed by block number, hence one entry more than FBlocks; entry 0 stays unused.
    std::vector<std::uint8_t> FUse;
};

// Returns a copy, so no caller keeps a buffer pinned while it moves along a chain.
TBlockHeader TBlobWalker::HeaderOf(std::int32_t Number)
{
    TBufferRef block;
    FFile.GetBuffer(nullptr, 0, TBufferedFile::DirectionNone, false, Number, block);
    return block.As<TBlock>().Header();
}

void TBlobWalker::WalkFreeChain()
{
    std::int32_t number = FFile.GetHeader().NextFreeBlock;
    if (!Valid(number)) return;  // the header check reports a bad head
    while (number != 0) {
        const std::string block = "block " + std::to_string(number);
        if (FUse[static_cast<std::size_t>(number)] != Unseen) {
            FFindings.push_back("BLOB " + block + " is on the free BLOB block chain more than once");
            return;
        }
        // Marking before moving on is what ends a looped chain: each round uses up an unseen
        // block.
        FUse[static_cast<std::size_t>(number)] = OnFreeChain;
        const TBlockHeader header = HeaderOf(number);
        // Such a block is reported, yet its link is still followed, so the rest of the chain gets
        // its marks.
        if (header.Signature != 0 || header.PrevNumber != 0)
            FFindings.push_back("BLOB " + block + " is on the free BLOB block chain but not free");
        if (header.NextNumber != 0 && !Valid(header.NextNumber)) {
            FFindings.push_back("Invalid free BLOB block pointer in " + block);
            return;
        }
        number = header.NextNumber;
    }
}

bool TBlobWalker::Claim(std::int32_t Number, const std::string& Where)
{
    std::uint8_t& use = FUse[static_cast<std::size_t>(Number)];
    const std::string block = "BLOB block " + std::to_string(Number) + Where;
    // Not a reason to stop: the value still claims the block and its walk goes on.
    if (use == OnFreeChain) FFindings.push_back(block + " is also free");
    if (use == InValue) {
        FFindings.push_back(block + " is used more than once");
        return false;
    }
    use = InValue;
    return true;
}

void TBlobWalker::WalkValue(const TBlobFieldReference& Reference)
{
    const std::string where = "field " + Reference.FieldName + " in record " + std::to_string(Reference.RecordNumber);
    const std::int32_t first = Reference.Reference.FirstBlock;
    if (first == 0) return;
    if (!Valid(first)) {
        FFindings.push_back("Invalid BLOB block pointer for " + where);
        return;
    }
    const TBlockHeader head = HeaderOf(first);
    // Nothing is claimed here, so the blocks of a rejected chain can turn up again as neither used
    // nor free.
    if (head.Signature != Reference.Reference.Signature || head.PrevNumber != 0) {
        FFindings.push_back("BLOB signature not correct for " + where);
        return;
    }
    const std::int64_t perBlock = FFile.BufferSize();
    std::int64_t remaining = std::max(head.TotalLength, 0);
    std::int64_t stored = 0;
    std::int32_t prev = 0;
    for (std::int32_t number = first; number != 0;) {
        const std::string in = " in block " + std::to_string(number) + " for " + where;
        // Stops at a block already claimed, by another value or by a loop in this one; the total
        // is then not compared, as the chain was not followed to its end.
        if (!Claim(number, " for " + where)) return;
        const TBlockHeader header = number == first ? head : HeaderOf(number);
        if (header.PrevNumber != prev) FFindings.push_back("Invalid previous BLOB block pointer" + in);
        if (number != first && (header.Signature != 0 || header.TotalLength != 0))
            FFindings.push_back("Invalid BLOB block header" + in);
        // Every block but the last is full: the reader takes BufferSize bytes from each.
        const std::int64_t expected = std::min(perBlock, remaining);
        // With 46 data bytes per block and a total of 100, the lengths must be 46, 46 and 8; any
        // further block must have 0.
        if (header.Length != expected) FFindings.push_back("Invalid BLOB block length" + in);
        stored += header.Length;
        // Capped so that an overlong block leaves 0 rather than a negative remainder.
        remaining -= std::min<std::int64_t>(remaining, header.Length);
        if (header.NextNumber != 0 && !Valid(header.NextNumber)) {
            FFindings.push_back("Invalid next BLOB block pointer" + in);
            // Leaves only the loop, so a chain cut here still has its length compared below.
            break;
        }
        prev = number;
        number = header.NextNumber;
    }
    if (stored != head.TotalLength) FFindings.push_back("BLOB length not correct for " + where);
}

void TBlobWalker::ReportUnreached()
{
    for (std::int32_t from = 1; from <= FBlocks; ++from) {
        if (FUse[static_cast<std::size_t>(from)] != Unseen) continue;
        // Joins neighbours into one finding: with 6 blocks and 2, 3 and 6 unseen, the lines name 2
        // to 3, then 6.
        std::int32_t to = from;
        while (to < FBlocks && FUse[static_cast<std::size_t>(to) + 1] == Unseen) ++to;
        FFindings.push_back(from == to ? "BLOB block " + std::to_string(from) + " is neither used nor free"
                                       : "BLOB blocks " + std::to_string(from) + " to " + std::to_string(to) +
                                             " are neither used nor free");
        from = to;
    }
}

}  // namespace

std::vector<TBlobFieldReference> CollectBlobReferences(const std::vector<TFieldDefinition>& Fields,
                                                       std::span<const std::uint8_t> Record,
                                                       std::int32_t RecordNumber)
{
    std::vector<TBlobFieldReference> references;
    for (const TFieldDefinition& field : Fields) {
        if (field.DataType != TypeBlob || field.ExpressionField) continue;
        // One byte precedes two 4-byte numbers: a field at offset 20 needs a record of at least 29
        // bytes.
        if (static_cast<std::size_t>(field.Offset) + 9 > Record.size()) continue;
        const std::uint8_t* value = Record.data() + field.Offset + 1;
        const TBlobReference reference{GetI32(value), GetI32(value + 4)};
        if (reference.FirstBlock != 0) references.push_back({RecordNumber, field.FieldName, reference});
    }
    return references;
}

std::vector<std::string> CheckBlobFile(TBlobFile& File, const std::vector<TBlobFieldReference>& References,
                                       bool ReferencesComplete)
{
    std::vector<std::string> findings;
    File.RepairHeader(true, [&findings](const std::string& Message) { findings.push_back(Message); });
    // A chain that cannot be read is one more finding; the header's stay.
    try {
        TBlobWalker walker(File, findings);
        walker.WalkFreeChain();
        for (const TBlobFieldReference& reference : References) walker.WalkValue(reference);
        // With references missing, blocks of the values left out would be reported wrongly.
        if (ReferencesComplete) walker.ReportUnreached();
    } catch (const std::exception& e) {
        findings.push_back(std::string("BLOB chains cannot be checked: ") + e.what());
    }
    return findings;
}

}  // namespace cairn
