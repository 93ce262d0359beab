// TChangeJournal: journaling the original bytes, committing, and playing a
// journal back.
#include "db/engine/table/ChangeJournal.h"

#include "db/engine/core/CairnEngineError.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DataHeader.h"
#include "db/engine/file/BufferedFileOwner.h"

#include <algorithm>
#include <random>

namespace cairn {

namespace {

constexpr std::size_t DataKind = 0;
// A change's images go to the journal in records of about this size, so an
// emptied table is never held in memory whole.
constexpr std::size_t RecordImageBytes = std::size_t{4} << 20;
// Past this the journal is cut to nothing when cleared, not just zeroed.
constexpr std::int64_t KeptJournalSize = std::int64_t{1} << 20;
constexpr std::uint32_t MaxPayload = std::uint32_t{1} << 30;

std::vector<std::uint8_t> ReadAt(TEngineFile& File, std::int64_t Offset, std::size_t Count, bool Short = false)
{
    std::vector<std::uint8_t> bytes(Count);
    TFileSectionLock section(File);
    const std::int64_t position = File.GetPos();
    File.Seek(0, Offset);
    const std::int64_t read = File.Read(bytes.data(), Count, Short);
    File.Seek(0, position);
    bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(read, 0)));
    return bytes;
}

void WriteAt(TEngineFile& File, std::int64_t Offset, const std::uint8_t* Bytes, std::size_t Count)
{
    TFileSectionLock section(File);
    File.Seek(0, Offset);
    File.Write(Bytes, Count);
}

// The records of the change the journal holds: from record 0 while each one
// is whole and follows the one before.
std::vector<TJournalRecord> ReadRecords(TEngineFile& Journal)
{
    std::vector<TJournalRecord> records;
    const std::int64_t size = Journal.GetSize();
    for (std::int64_t at = 0; size - at >= static_cast<std::int64_t>(JournalRecordHeaderSize);) {
        const std::vector<std::uint8_t> header = ReadAt(Journal, at, JournalRecordHeaderSize);
        const std::int64_t room = size - at - static_cast<std::int64_t>(JournalRecordHeaderSize);
        const std::optional<std::uint32_t> length =
            JournalPayloadLength(header, static_cast<std::uint32_t>(std::min<std::int64_t>(room, MaxPayload)));
        if (!length)
            break;
        const std::vector<std::uint8_t> payload =
            ReadAt(Journal, at + static_cast<std::int64_t>(JournalRecordHeaderSize), *length);
        std::optional<TJournalRecord> record = DecodeJournalRecord(header, payload);
        if (!record || record->Index != records.size() || (!records.empty() && record->Salt != records[0].Salt))
            break;
        records.push_back(std::move(*record));
        at += static_cast<std::int64_t>(JournalRecordHeaderSize) + *length;
    }
    return records;
}

// Whether the change reached its commit point: its data header, its last
// write, is no longer the one the journal kept.
bool ReachedCommit(const std::vector<TJournalRecord>& Records, TEngineFile* DataFile)
{
    if (DataFile == nullptr || !DataFile->IsOpen())
        return false;
    for (const TJournalRecord& record : Records) {
        if ((record.Flags & JournalHeaderNotLast) != 0)
            return false;
    }
    for (const TJournalRecord& record : Records) {
        for (const TJournalImage& image : record.Images) {
            if (image.Kind != DataKind || image.Offset != 0 || image.Bytes.size() < DataHeaderSize)
                continue;
            const std::vector<std::uint8_t> now = ReadAt(*DataFile, 0, DataHeaderSize, true);
            return !std::equal(now.begin(), now.end(), image.Bytes.begin(), image.Bytes.begin() + DataHeaderSize) || now.size() != DataHeaderSize;
        }
    }
    return false;
}

}  // namespace

TChangeJournal::TChangeJournal(TDataEngine& DataEngine, const TBufferedFileOwner& Owner)
    : FDataEngine(DataEngine), FOwner(Owner), FFile(std::make_unique<TEngineFile>(DataEngine))
{
    std::random_device random;
    FSalt = (static_cast<std::uint64_t>(random()) << 32) | random();
    FSizes.fill(-1);
}

TChangeJournal::~TChangeJournal() = default;

void TChangeJournal::SetFileName(const std::string& Path, bool InMemory)
{
    if (FFile->IsOpen())
        FFile->CloseFile();
    FFile->SetFileName(Path);
    FFile->SetInMemory(InMemory);
}

void TChangeJournal::Watch(std::size_t Kind, TEngineFile* File)
{
    if (FWatched[Kind] != nullptr)
        FWatched[Kind]->SetJournal(nullptr);
    FWatched[Kind] = File;
    if (File != nullptr)
        File->SetJournal(this);
}

std::size_t TChangeJournal::KindOf(const TEngineFile& File) const
{
    for (std::size_t kind = 0; kind < FileKinds; ++kind) {
        if (FWatched[kind] == &File)
            return kind;
    }
    return FileKinds;
}

std::int64_t TChangeJournal::SizeBefore(std::size_t Kind, TEngineFile& File)
{
    // A file first written after the change began (a recreated index file)
    // has, before that first write, the size it had before the change.
    if (FSizes[Kind] < 0)
        FSizes[Kind] = File.GetSize();
    return FSizes[Kind];
}

void TChangeJournal::Begin()
{
    if (FActive)
        return;
    FActive = true;
    ++FSalt;
    FRecords = 0;
    FEnd = 0;
    FSizes.fill(-1);
    for (std::size_t kind = 0; kind < FileKinds; ++kind) {
        FCovered[kind].clear();
        if (FWatched[kind] != nullptr && FWatched[kind]->IsOpen())
            FSizes[kind] = FWatched[kind]->GetSize();
    }
    FPending.clear();
    FHeaderWritten = FHeaderNotLast = FFlagWritten = false;
}

void TChangeJournal::BeforeWrite(TEngineFile& File, std::int64_t Offset, std::size_t Count)
{
    const std::size_t kind = KindOf(File);
    if (FPlaying || kind == FileKinds)
        return;
    Begin();
    if (FHeaderWritten)
        FHeaderNotLast = true;
    const std::int64_t length = Count == 0 ? SizeBefore(kind, File) - Offset : static_cast<std::int64_t>(Count);
    Cover(File, Offset, length);
    Sync();
    if (kind == DataKind && Count > 0 && Offset < static_cast<std::int64_t>(DataHeaderSize))
        FHeaderWritten = true;
}

void TChangeJournal::Cover(TEngineFile& File, std::int64_t Offset, std::int64_t Count)
{
    const std::size_t kind = KindOf(File);
    if (FPlaying || kind == FileKinds || Count <= 0)
        return;
    Begin();
    const std::int64_t end = std::min(Offset + Count, SizeBefore(kind, File));
    std::map<std::int64_t, std::int64_t>& covered = FCovered[kind];
    std::int64_t at = Offset;
    std::size_t pendingBytes = 0;
    for (const TJournalImage& image : FPending)
        pendingBytes += image.Bytes.size();
    while (at < end) {
        // Skip what a covered region holds already, then take the gap up to
        // the next one.
        auto next = covered.upper_bound(at);
        if (next != covered.begin() && std::prev(next)->second > at) {
            at = std::prev(next)->second;
            continue;
        }
        std::int64_t gapEnd = next == covered.end() ? end : std::min(end, next->first);
        gapEnd = std::min<std::int64_t>(gapEnd, at + static_cast<std::int64_t>(RecordImageBytes));
        std::vector<std::uint8_t> original(static_cast<std::size_t>(gapEnd - at));
        if (!File.KnownBytes(at, original))
            original = ReadAt(File, at, original.size());
        FPending.push_back({static_cast<std::uint8_t>(kind), at, std::move(original)});
        covered[at] = gapEnd;
        pendingBytes += static_cast<std::size_t>(gapEnd - at);
        at = gapEnd;
        if (pendingBytes >= RecordImageBytes) {
            WriteRecord();
            pendingBytes = 0;
        }
    }
}

void TChangeJournal::Sync()
{
    if (FPlaying || !FActive)
        return;
    // The first record goes out before the change's first write even without
    // an image: it holds the sizes that playing back cuts the files to.
    if (FPending.empty() && FRecords > 0 && FHeaderNotLast == FFlagWritten)
        return;
    WriteRecord();
}

TEngineFile& TChangeJournal::JournalFile()
{
    if (!FFile->IsOpen()) {
        // A file being created is held exclusively: it is closed at once and
        // opened again shared, so others can look at it.
        if (!FFile->Exists()) {
            FFile->CreateFile();
            FFile->CloseFile();
        }
        FFile->OpenFile();
    }
    return *FFile;
}

bool TChangeJournal::OpenIfExists()
{
    if (FFile->IsOpen())
        return true;
    if (FFile->FileName().empty() || !FFile->Exists())
        return false;
    try {
        FFile->OpenFile();
    } catch (const ECairnEngineError&) {
        return false;
    }
    return true;
}

void TChangeJournal::WriteRecord()
{
    TJournalRecord record;
    record.Salt = FSalt;
    record.Index = FRecords;
    record.Flags = FHeaderNotLast ? JournalHeaderNotLast : 0;
    for (std::size_t kind = 0; kind < FileKinds; ++kind) {
        if (FSizes[kind] >= 0)
            record.Sizes.push_back({static_cast<std::uint8_t>(kind), FSizes[kind]});
    }
    record.Images = std::move(FPending);
    FPending.clear();
    const std::vector<std::uint8_t> bytes = EncodeJournalRecord(record);
    TEngineFile& journal = JournalFile();
    WriteAt(journal, FEnd, bytes.data(), bytes.size());
    FEnd += static_cast<std::int64_t>(bytes.size());
    ++FRecords;
    FFlagWritten = FHeaderNotLast;
    if (FOwner.ForceBufferFlush())
        journal.Flush();
}

void TChangeJournal::Clear(bool ForceFlush)
{
    TEngineFile& journal = JournalFile();
    if (FEnd == 0 || FEnd > KeptJournalSize) {
        TFileSectionLock section(journal);
        journal.Seek(0, 0);
        journal.Write(nullptr, 0);
    } else {
        const std::array<std::uint8_t, JournalRecordHeaderSize> zeros{};
        WriteAt(journal, 0, zeros.data(), zeros.size());
    }
    if (ForceFlush)
        journal.Flush();
    FEnd = 0;
    FRecords = 0;
}

bool TChangeJournal::End()
{
    if (!FActive)
        return false;
    FActive = false;
    FPending.clear();
    return FRecords > 0;
}

void TChangeJournal::Commit()
{
    if (!End())
        return;
    // The zeroed record must reach the disk only where a later look at the
    // data header could not tell that the change is complete.
    const bool committedByHeader = FHeaderWritten && !FHeaderNotLast;
    try {
        Clear(FOwner.ForceBufferFlush() && !committedByHeader);
    } catch (...) {
        // The change is written: a journal that cannot be cleared is
        // finished by whoever finds it, as its data header tells.
        if (!committedByHeader)
            throw;
    }
}

void TChangeJournal::Undo() noexcept
{
    if (!End())
        return;
    try {
        PlayBack(FWatched, true);
    } catch (...) {
        // The journal stays hot: the next write lock or open plays it back.
    }
}

bool TChangeJournal::Hot()
{
    if (FActive || !OpenIfExists())
        return false;
    const std::vector<std::uint8_t> header = ReadAt(*FFile, 0, JournalRecordHeaderSize, true);
    return JournalPayloadLength(header, MaxPayload).has_value();
}

bool TChangeJournal::Recover(const TFiles& Files)
{
    if (FActive || !OpenIfExists())
        return false;
    return PlayBack(Files, false);
}

bool TChangeJournal::PlayBack(const TFiles& Files, bool EvenIfCommitted)
{
    struct TPlaying {
        bool& Flag;
        explicit TPlaying(bool& F) : Flag(F) { Flag = true; }
        ~TPlaying() { Flag = false; }
    } playing(FPlaying);
    FEnd = 0;
    const std::vector<TJournalRecord> records = ReadRecords(JournalFile());
    if (records.empty() || (!EvenIfCommitted && ReachedCommit(records, Files[DataKind]))) {
        Clear(true);
        return false;
    }
    const auto usable = [&](std::uint8_t Kind) -> TEngineFile* {
        TEngineFile* file = Kind < FileKinds ? Files[Kind] : nullptr;
        return file != nullptr && file->IsOpen() ? file : nullptr;
    };
    std::array<std::int64_t, FileKinds> sizes;
    sizes.fill(-1);
    for (const TJournalRecord& record : records) {
        for (const TJournalFileSize& size : record.Sizes) {
            if (size.Kind < FileKinds && sizes[size.Kind] < 0)
                sizes[size.Kind] = size.Size;
        }
        for (const TJournalImage& image : record.Images) {
            if (TEngineFile* file = usable(image.Kind))
                WriteAt(*file, image.Offset, image.Bytes.data(), image.Bytes.size());
        }
    }
    for (std::size_t kind = 0; kind < FileKinds; ++kind) {
        TEngineFile* file = usable(static_cast<std::uint8_t>(kind));
        if (file == nullptr)
            continue;
        if (sizes[kind] >= 0 && file->GetSize() > sizes[kind]) {
            TFileSectionLock section(*file);
            file->Seek(0, sizes[kind]);
            file->Write(nullptr, 0);
        }
        file->Flush();
    }
    Clear(true);
    return true;
}

void TChangeJournal::Close()
{
    if (FActive) {
        try {
            Commit();
        } catch (...) {
        }
    }
    if (FFile->IsOpen())
        FFile->CloseFile();
}

bool TChangeJournal::DeleteIfCold()
{
    if (Hot())
        return false;
    Close();
    if (!FFile->FileName().empty() && FFile->Exists())
        FFile->DeleteFile();
    return true;
}

}  // namespace cairn
