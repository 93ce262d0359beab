/*
 * Keeps two maps from name to base file, one for disk and one for memory, and turns open, create,
 * close, delete and rename requests into calls on the one TBaseFile that owns the name. Such a
 * call locks the list it needs, builds a key from the name, looks it up and decides by the use
 * count whether the file may be touched. The lock is held across the file operation, so two
 * threads opening one path cannot both register it. Disk names that are not registered go straight
 * to the environment's file system.
 */
#include "db/engine/file/FileRegistry.h"

#include "db/engine/core/ErrorCodes.h"
#include "db/engine/file/MemoryFile.h"
#include "db/engine/file/OSErrorMap.h"
#include "db/engine/file/PhysicalFile.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace cairn {
namespace {

// The cast comes before the minus, so the negation is done on a signed 32-bit value.
constexpr std::int32_t kInUse = -static_cast<std::int32_t>(CAIRN_OSEACCES);
constexpr std::int32_t kMissing = -static_cast<std::int32_t>(CAIRN_OSENOENT);

// Strips only the space character; tabs stay, and a name of blanks alone becomes empty. For "  a b
// " first is 2 and last is 4, so three characters, "a b", are kept.
std::string Trimmed(const std::string& Name)
{
    const auto first = Name.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const auto last = Name.find_last_not_of(' ');
    return Name.substr(first, last - first + 1);
}

// Folds ISO-8859-1 letters to lower case.
char FoldCase(char C)
{
    // Plain char may be signed, which would make 0xC0 and above negative and fail the range test
    // below.
    const auto u = static_cast<unsigned char>(C);
    // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
    // Capital A umlaut, 0xC4, becomes 0xE4.
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
        return static_cast<char>(u + 0x20);
    return C;
}

}  // namespace

TFileRegistry::TFileRegistry(TDataEngine& DataEngine) : TFileRegistry(DataEngine, TEngineEnvironment())
{
}

TFileRegistry::TFileRegistry(TDataEngine& DataEngine, const TEngineEnvironment& Environment)
    : FDataEngine(DataEngine), FEnvironment(Environment)
{
}

// Defined here because the maps own TBaseFile through unique_ptr, and the header only declares
// that class.
TFileRegistry::~TFileRegistry() = default;

void TFileRegistry::SetEnvironment(const TEngineEnvironment& Environment)
{
    std::lock_guard lock(FPhysicalFiles.Section);
    // A physical file keeps a reference to the file system it was built with, so the change is
    // silently ignored while one is registered.
    if (FPhysicalFiles.Files.empty())
        FEnvironment = Environment;
}

void TFileRegistry::SetFileSystem(harrowmark::platform::TFileSystem& FileSystem)
{
    SetEnvironment({FileSystem, FEnvironment.Clock()});
}

// Paths are not normalised: "a" and "./a" give two keys, and so two base files.
std::string TFileRegistry::KeyOf(const std::string& FileName, bool InMemory)
{
    std::string key = Trimmed(FileName);
    if (InMemory) {
        for (char& c : key)
            c = FoldCase(c);
    }
    return key;
}

// The file gets the trimmed name with its case kept; only the map key is folded.
std::unique_ptr<TBaseFile> TFileRegistry::NewBaseFile(const std::string& FileName, bool InMemory)
{
    if (InMemory)
        return std::make_unique<TMemoryFile>(FDataEngine, Trimmed(FileName));
    return std::make_unique<TPhysicalFile>(FDataEngine, FileSystem(), Trimmed(FileName));
}

std::int32_t TFileRegistry::OpenFile(const std::string& FileName, bool InMemory, bool Hidden,
                                     bool Temporary, bool Exclusive, bool& ReadOnly,
                                     bool& MarkedReadOnly, TBaseFile*& BaseFile)
{
    TList& list = ListFor(InMemory);
    std::lock_guard lock(list.Section);
    const std::string key = KeyOf(FileName, InMemory);
    auto it = list.Files.find(key);
    std::int32_t result = 0;
    if (it != list.Files.end()) {
        TBaseFile& file = *it->second;
        // Hidden, temporary and exclusive are taken from the opener that finds the file idle.
        // Later openers join with the settings already in force.
        if (file.UseCount() > 0) {
            if (file.Exclusive() || Exclusive)
                return kInUse;
        } else {
            file.SetHidden(Hidden);
            file.SetTemporary(Temporary);
            file.SetExclusive(Exclusive);
        }
        result = file.Open();
    } else {
        if (InMemory)
            return kMissing;
        auto file = NewBaseFile(FileName, InMemory);
        file->SetHidden(Hidden);
        file->SetTemporary(Temporary);
        file->SetExclusive(Exclusive);
        result = file->Open();
        // Registered only after a successful open, so a failure frees the object and leaves no
        // entry behind.
        if (result <= 0)
            return result;
        it = list.Files.emplace(key, std::move(file)).first;
    }
    if (result > 0) {
        BaseFile = it->second.get();
        ReadOnly = BaseFile->ReadOnly();
        MarkedReadOnly = BaseFile->MarkedReadOnly();
    }
    return result;
}

std::int32_t TFileRegistry::CreateFile(const std::string& FileName, bool InMemory, bool Hidden,
                                       bool Temporary, TBaseFile*& BaseFile, bool Exclusive)
{
    TList& list = ListFor(InMemory);
    std::lock_guard lock(list.Section);
    const std::string key = KeyOf(FileName, InMemory);
    auto it = list.Files.find(key);
    // With Exclusive a registered name is refused even when idle. Without it, an idle entry, such
    // as a closed memory file, is reused and emptied by CreateNew.
    if (it != list.Files.end() && (it->second->UseCount() > 0 || Exclusive))
        return kInUse;
    std::unique_ptr<TBaseFile> fresh;
    TBaseFile* file = nullptr;
    if (it != list.Files.end()) {
        file = it->second.get();
    } else {
        fresh = NewBaseFile(FileName, InMemory);
        file = fresh.get();
    }
    file->SetHidden(Hidden);
    file->SetTemporary(Temporary);
    // The new file is open to sharing: a later OpenFile without Exclusive gets another handle on
    // it.
    file->SetExclusive(false);
    file->SetCreateExclusive(Exclusive);
    const std::int32_t result = file->CreateNew();
    // The flag applies to this one CreateNew; left set, it would carry over to a later create on
    // the same object.
    file->SetCreateExclusive(false);
    if (result <= 0)
        return result;
    // Moving the unique_ptr does not move the object, so `file` stays valid. A reused entry is in
    // the map already.
    if (fresh)
        list.Files.emplace(key, std::move(fresh));
    BaseFile = file;
    return result;
}

std::int32_t TFileRegistry::CloseFile(TBaseFile& BaseFile, bool InMemory, std::int32_t Handle)
{
    TList& list = ListFor(InMemory);
    std::lock_guard lock(list.Section);
    const std::int32_t result = BaseFile.Close(Handle);
    if (result != 0 || BaseFile.UseCount() > 0)
        return result;
    // Looked up while BaseFile is still alive, since its name supplies the key.
    const auto it = list.Files.find(KeyOf(BaseFile.FileName(), InMemory));
    if (BaseFile.Temporary())
        BaseFile.Delete();
    // Erasing destroys BaseFile, so neither this method nor the caller may use the reference
    // afterwards. The pointer comparison keeps an entry that belongs to another object from being
    // erased.
    if (it != list.Files.end() && it->second.get() == &BaseFile && (!InMemory || BaseFile.Temporary()))
        list.Files.erase(it);
    return 0;
}

std::int32_t TFileRegistry::DeleteFile(const std::string& FileName, bool InMemory)
{
    TList& list = ListFor(InMemory);
    std::lock_guard lock(list.Section);
    const auto it = list.Files.find(KeyOf(FileName, InMemory));
    if (it != list.Files.end()) {
        if (it->second->UseCount() > 0)
            return kInUse;
        const std::int32_t result = it->second->Delete();
        // A failed delete keeps the entry, so the registry still knows the file.
        if (result == 0)
            list.Files.erase(it);
        return result;
    }
    if (InMemory)
        return kMissing;
    const int error = FileSystem().Delete(Trimmed(FileName));
    return error == 0 ? 0 : ReportOSError(FDataEngine, error);
}

std::int32_t TFileRegistry::RenameFile(const std::string& FileName, bool InMemory,
                                       const std::string& NewFileName)
{
    TList& list = ListFor(InMemory);
    std::lock_guard lock(list.Section);
    const std::string newKey = KeyOf(NewFileName, InMemory);
    // Checks registered names only; for a disk file, a target that merely exists on disk is left
    // to the file system's rename.
    if (list.Files.count(newKey) != 0)
        return kInUse;
    const auto it = list.Files.find(KeyOf(FileName, InMemory));
    if (it != list.Files.end()) {
        if (it->second->UseCount() > 0)
            return kInUse;
        const std::int32_t result = it->second->Rename(Trimmed(NewFileName));
        if (result == 0) {
            // Taken out of the map before the erase, which would otherwise destroy the file. The
            // new key is known to be free, as the lock has been held since the check.
            auto file = std::move(it->second);
            list.Files.erase(it);
            list.Files.emplace(newKey, std::move(file));
        }
        return result;
    }
    if (InMemory)
        return kMissing;
    const int error = FileSystem().Rename(Trimmed(FileName), Trimmed(NewFileName));
    return error == 0 ? 0 : ReportOSError(FDataEngine, error);
}

bool TFileRegistry::FileExists(const std::string& FileName, bool InMemory, bool)
{
    TList& list = ListFor(InMemory);
    std::lock_guard lock(list.Section);
    if (list.Files.count(KeyOf(FileName, InMemory)) != 0)
        return true;
    if (InMemory)
        return false;
    harrowmark::platform::TFileInfo info;
    // Stat can succeed for a missing name, so Exists is tested as well; a directory does not
    // count.
    return FileSystem().Stat(Trimmed(FileName), info) == 0 && info.Exists && info.IsRegular;
}

bool TFileRegistry::NameTaken(const std::string& FileName, bool InMemory)
{
    // FileExists takes and releases the list's lock itself; holding it here would deadlock, as
    // std::mutex is not recursive. The answer can therefore be out of date by the time the caller
    // acts on it.
    if (FileExists(FileName, InMemory, false))
        return true;
    if (InMemory)
        return false;
    std::error_code error;
    // symlink_status does not follow links, so a dangling one is found. A lookup that fails for
    // another reason, such as a denied directory, also gives a type other than not_found and
    // counts as taken.
    return std::filesystem::symlink_status(Trimmed(FileName), error).type() != std::filesystem::file_type::not_found;
}

void TFileRegistry::Reset()
{
    std::lock_guard lock(FMemoryFiles.Section);
    for (auto it = FMemoryFiles.Files.begin(); it != FMemoryFiles.Files.end();) {
        // Memory files with open handles stay registered, because their users still hold pointers
        // to them. erase returns the next iterator, as the erased one is no longer valid.
        if (it->second->UseCount() == 0)
            it = FMemoryFiles.Files.erase(it);
        else
            ++it;
    }
}

}  // namespace cairn
