// The registry of base files: sharing one open per path, the exclusive rule,
// read-only files, missing files, and the errno mapping behind its codes.

#include "FileTestSupport.h"

#include "db/engine/core/ErrorCodes.h"
#include "db/engine/file/BaseFile.h"
#include "db/engine/file/EngineFile.h"
#include "db/engine/file/OSErrorMap.h"

#include <cerrno>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace cairn::testing {
namespace {

class FileRegistryTest : public FileLayerTest {
protected:
    // Returns a configured but unopened handle. Nothing touches the file until the test calls
    // OpenFile, CreateFile, RenameFile or DeleteFile on it, so any error rises inside the caller's
    // ErrorCodeOf or try block.
    std::unique_ptr<TEngineFile> Engine(const std::string& Name, bool Exclusive = false,
                                        bool InMemory = false)
    {
        auto file = std::make_unique<TEngineFile>(FEngine);
        file->SetFileName(Name);
        file->SetExclusive(Exclusive);
        file->SetInMemory(InMemory);
        return file;
    }

    // FFolder is a member of the base fixture and so already exists when this initialiser runs.
    // The file itself is written later, in SetUp.
    std::string FPath = FFolder.File("harrowmark.dat");

    void SetUp() override { WriteWholeFile(FPath, {1, 2, 3, 4}); }
};

TEST_F(FileRegistryTest, TwoOpensOfOnePathShareOneBaseFileAndOneSystemOpen)
{
    auto first = Engine(FPath);
    auto second = Engine("  " + FPath + " ");  // blanks around the name do not count
    first->OpenFile();
    second->OpenFile();
    EXPECT_EQ(first->BaseFile(), second->BaseFile());
    EXPECT_NE(first->Handle(), second->Handle());
    EXPECT_EQ(first->BaseFile()->UseCount(), 2);
    // Positions are per handle.
    std::uint8_t byte = 0;
    // Moving the first handle must not move the second, which still reads the file's first byte,
    // the 1 written in SetUp.
    first->Seek(0, 2);
    second->Read(&byte, 1);
    EXPECT_EQ(byte, 1);
    // Closing one handle takes the use count from 2 to 1 and leaves the shared base file open for
    // the other.
    first->CloseFile();
    EXPECT_EQ(second->BaseFile()->UseCount(), 1);
    second->CloseFile();
    EXPECT_FALSE(second->IsOpen());
}

TEST_F(FileRegistryTest, AnExclusiveUseRefusesEveryOtherOpenWith11013)
{
    struct Case {
        bool FirstExclusive, SecondExclusive;
        std::uint16_t Expected;
    };
    // The four pairs cover every combination: one exclusive side is enough for a refusal,
    // whichever opens first, and only two shared opens succeed.
    for (const Case c : {Case{true, false, CAIRN_OSEACCES}, Case{false, true, CAIRN_OSEACCES},
                         Case{true, true, CAIRN_OSEACCES}, Case{false, false, 0}}) {
        // Both handles die at the end of each round without an explicit close. The next round
        // opens the same path again, so destroying a handle has to give up its use, an exclusive
        // one included.
        auto first = Engine(FPath, c.FirstExclusive);
        first->OpenFile();
        auto second = Engine(FPath, c.SecondExclusive);
        EXPECT_EQ(ErrorCodeOf([&] { second->OpenFile(); }), c.Expected)
            << c.FirstExclusive << c.SecondExclusive;
    }
}

TEST_F(FileRegistryTest, AFileWithoutWritePermissionOpensMarkedReadOnly)
{
    // Mode 0400 takes the write permission off the file itself, and that is what sets the mark. In
    // the next test the mode stays writable and only the open is refused, so ReadOnly holds
    // without the mark.
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_read);
    auto file = Engine(FPath);
    file->OpenFile();
    EXPECT_TRUE(file->ReadOnly());
    EXPECT_TRUE(file->MarkedReadOnly());
}

TEST_F(FileRegistryTest, AFileThatRefusesWritingOpensReadOnlyWithoutTheMark)
{
    // The injected EACCES hits only opens that ask for writing, so the second, read-only attempt
    // gets through and OpenFile succeeds.
    FFaults.FailWritableOpens(EACCES);
    auto file = Engine(FPath);
    file->OpenFile();
    EXPECT_TRUE(file->ReadOnly());
    EXPECT_FALSE(file->MarkedReadOnly());
}

TEST_F(FileRegistryTest, MissingFilesGive11010AndNameTheFile)
{
    auto disk = Engine(FFolder.File("nothere.dat"));
    // A try block replaces ErrorCodeOf here because the test needs the table name in the exception
    // as well as the code. FAIL keeps a successful open from passing unnoticed.
    try {
        disk->OpenFile();
        FAIL() << "opened a missing file";
    } catch (const ECairnEngineError& e) {
        EXPECT_EQ(e.ErrorCode(), CAIRN_OSENOENT);
        EXPECT_EQ(e.TableName(), FFolder.File("nothere.dat"));
    }
    // Memory files report a missing name with the same code as disk files, for deleting as well as
    // for opening.
    EXPECT_EQ(ErrorCodeOf([&] { Engine("nothere", false, true)->OpenFile(); }), CAIRN_OSENOENT);
    EXPECT_EQ(ErrorCodeOf([&] { Engine("nothere", false, true)->DeleteFile(); }), CAIRN_OSENOENT);
}

TEST_F(FileRegistryTest, FilesInUseCannotBeCreatedDeletedOrRenamed)
{
    auto open = Engine(FPath);
    open->OpenFile();
    // This handle is never opened. It is refused because another handle has the same path in use,
    // not because of any state of its own.
    auto other = Engine(FPath);
    EXPECT_EQ(ErrorCodeOf([&] { other->CreateFile(); }), CAIRN_OSEACCES);
    EXPECT_EQ(ErrorCodeOf([&] { other->DeleteFile(); }), CAIRN_OSEACCES);
    EXPECT_EQ(ErrorCodeOf([&] { other->RenameFile(FFolder.File("moved.dat")); }), CAIRN_OSEACCES);
    // CreateFile leaves the target open, so b.dat stays in use while c.dat, which nobody has open,
    // tries to take its name.
    auto target = Engine(FFolder.File("b.dat"));
    target->CreateFile();
    auto renamed = Engine(FFolder.File("c.dat"));
    WriteWholeFile(FFolder.File("c.dat"), {1});
    EXPECT_EQ(ErrorCodeOf([&] { renamed->RenameFile(FFolder.File("b.dat")); }), CAIRN_OSEACCES)
        << "the new name is registered";
    open->CloseFile();
    // With the last use of the path gone, the same handle may rename. It follows the file to its
    // new name: the DeleteFile below gets no new name and still removes moved.dat.
    other->RenameFile(FFolder.File("moved.dat"));
    EXPECT_TRUE(std::filesystem::exists(FFolder.File("moved.dat")));
    other->DeleteFile();
    EXPECT_FALSE(std::filesystem::exists(FFolder.File("moved.dat")));
}

TEST_F(FileRegistryTest, AFileAnotherProcessHoldsCannotBeDeletedOrRenamed)
{
    // A holder that shares the file must block deleting and renaming just as one that shares
    // nothing does.
    for (const auto share : {harrowmark::platform::TFileShare::ReadWrite, harrowmark::platform::TFileShare::None}) {
        // Two pipes put the processes in step: the child reports on the first once it holds the
        // file, then waits on the second until the parent has made its attempts.
        int ready[2], release[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(release), 0);
        const pid_t child = ::fork();
        // The child opens through the system file system, past this process's registry. It leaves
        // with _exit, so neither the test framework's shutdown nor the folder's destructor runs in
        // it and deletes the files under the parent.
        if (child == 0) {
            harrowmark::platform::TFileOpenOptions options;
            options.Share = share;
            int error = 0;
            auto held = harrowmark::platform::SystemFileSystem().Open(FPath, options, error);
            // The byte goes out even when the open failed, as 0, so the parent's read returns and
            // its assertion reports the failure.
            char byte = held ? 1 : 0;
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(release[0], &byte, 1);
            ::_exit(0);
        }
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ASSERT_EQ(byte, 1);
        auto file = Engine(FPath);
        EXPECT_EQ(ErrorCodeOf([&] { file->DeleteFile(); }), CAIRN_OSEACCES);
        EXPECT_EQ(ErrorCodeOf([&] { file->RenameFile(FFolder.File("moved.dat")); }), CAIRN_OSEACCES);
        EXPECT_TRUE(std::filesystem::exists(FPath));
        EXPECT_FALSE(std::filesystem::exists(FFolder.File("moved.dat")));
        (void)!::write(release[1], &byte, 1);
        int status = 0;
        ::waitpid(child, &status, 0);
        for (int fd : {ready[0], ready[1], release[0], release[1]})
            ::close(fd);
        // After waitpid the child's open is gone, and the handle that was refused before now
        // succeeds.
        file->RenameFile(FFolder.File("moved.dat"));
        Engine(FFolder.File("moved.dat"))->DeleteFile();
        EXPECT_FALSE(std::filesystem::exists(FFolder.File("moved.dat")));
        // The file was renamed and deleted, so it is written anew for the next share mode.
        WriteWholeFile(FPath, {1, 2, 3, 4});
    }
}

TEST_F(FileRegistryTest, MemoryFilesKeepTheirContentAndIgnoreCase)
{
    // C4 and E4 are the upper and lower case A umlaut in Windows-1252, so the names match only if
    // case folding reaches beyond ASCII.
    auto created = Engine("Mem\xC4.dat", false, true);
    created->CreateFile();
    created->WriteString("kept");
    // Closing the last handle of a memory file that is not temporary keeps its content until
    // DeleteFile.
    created->CloseFile();
    auto reopened = Engine("mem\xE4.DAT", false, true);
    reopened->OpenFile();
    EXPECT_EQ(reopened->ReadString(), "kept");
    reopened->CloseFile();
    reopened->DeleteFile();
    EXPECT_FALSE(reopened->Exists());
}

TEST_F(FileRegistryTest, DiskPathsDifferingInCaseAreDifferentFiles)
{
    WriteWholeFile(FFolder.File("HARROWMARK.dat"), {9});
    auto lower = Engine(FPath);
    auto upper = Engine(FFolder.File("HARROWMARK.dat"));
    lower->OpenFile();
    upper->OpenFile();
    EXPECT_NE(lower->BaseFile(), upper->BaseFile());
    // The other file holds four bytes, so a size of 1 shows that this handle reached its own file.
    EXPECT_EQ(upper->GetSize(), 1);
}

TEST_F(FileRegistryTest, TemporaryFilesGoWithTheirLastClose)
{
    for (const bool inMemory : {false, true}) {
        const std::string name = FFolder.File(inMemory ? "t.mem" : "t.dat");
        auto file = Engine(name, false, inMemory);
        file->SetTemporary(true);
        file->CreateFile();
        // This handle is never marked temporary, yet its close removes the file at the end. The
        // mark therefore belongs to the shared file, and the last close acts on it, not the
        // creator's.
        auto second = Engine(name, false, inMemory);
        second->OpenFile();
        file->CloseFile();
        EXPECT_TRUE(second->Exists());
        second->CloseFile();
        EXPECT_FALSE(second->Exists()) << inMemory;
    }
}

TEST(OSErrorMapTest, ErrnoValuesMapToTheEngineCodes)
{
    // Several errno values share one code, and EIO and ENOSPC fall to the general 11047. The codes
    // stand as plain numbers, so changing a constant's value fails here.
    const std::pair<int, std::uint16_t> cases[] = {
        {ENOENT, 11010},
        {ENOTDIR, 11010},
        {EMFILE, 11012},
        {ENFILE, 11012},
        {EACCES, 11013},
        {EPERM, 11013},
        {EEXIST, 11013},
        {EWOULDBLOCK, 11013},
        {EBADF, 11014},
        {ENOMEM, 11016},
        {ENODEV, 11023},
        {EXDEV, 11025},
        {EIO, 11047},
        {ENOSPC, 11047},
    };
    for (const auto& [error, code] : cases)
        EXPECT_EQ(MapOSError(error), code) << error;
}

TEST_F(FileRegistryTest, AnUnknownSystemErrorReachesTheMessageOf11047)
{
    // EIO has no code of its own, so the engine code alone cannot tell it from ENOSPC.
    // SystemErrorCode has to carry the original errno.
    FFaults.FailOpens(EIO);
    try {
        Engine(FPath)->OpenFile();
        FAIL() << "the open should fail";
    } catch (const ECairnEngineError& e) {
        EXPECT_EQ(e.ErrorCode(), CAIRN_OSUNKNOWN);
        EXPECT_EQ(e.OSErrorCode(), CAIRN_OSUNKNOWN);
        EXPECT_EQ(e.SystemErrorCode(), EIO);
    }
}

}  // namespace
}  // namespace cairn::testing
