// The index file on disk: its size and header through creation, inserts and
// flushes, the trees read back through the page cache, the definitions with
// their limits and errors, and the refusal of foreign or damaged files.

#include "TreeFixture.h"

#include <filesystem>
#include <functional>
#include <limits>
#include <set>

#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/index/IndexFile.h"
#include "db/engine/index/IndexKeyFields.h"

namespace cairn::testing {
namespace {

TFieldDefinition Field(std::uint16_t Number, const char* Name, std::uint8_t Type, std::uint16_t DataSize,
                       std::uint16_t Offset, std::uint8_t SubType = 0)
{
    TFieldDefinition F;
    F.FieldNum = Number;
    F.FieldName = Name;
    F.DataType = Type;
    F.SubType = SubType;
    F.DataSize = DataSize;
    F.Offset = Offset;
    return F;
}

// The log table's fields that matter to keys, plus a BLOB and a MEMO field.
std::vector<TFieldDefinition> Fields()
{
    // Each offset is the previous one plus that field's size plus one byte: 25 + 4 + 1 = 30, then
    // 30 + 8 + 1 = 39, and so on to 2943. A field added here has to continue the row.
    return {Field(1, "Id", TypeInteger, 4, 25, SubTypeAutoInc), Field(2, "Timestamp", TypeTimestamp, 8, 30),
            Field(3, "Host", TypeChar, 31, 39), Field(4, "Picture", TypeBlob, 8, 71),
            Field(5, "Notes", TypeBlob, 8, 80, SubTypeMemo), Field(6, "Wide", TypeChar, 1500, 89),
            // Keys of 1353 and 1354 bytes: three interior entries of 4096-byte
            // pages (4083 bytes for entries, 8 more per key) hold 1353.
            Field(7, "AtLimit", TypeChar, 1352, 1590), Field(8, "OverLimit", TypeChar, 1353, 2943)};
}

TIndexDefinition Secondary(const std::string& Name, std::vector<std::uint16_t> KeyFields, bool Unique = false)
{
    TIndexDefinition D;
    D.IndexName = Name;
    D.KeyUnique = Unique;
    // Copies the fields as given, so a 0 in the middle stays as a hole. The count includes it,
    // which the test for definition errors relies on.
    std::copy(KeyFields.begin(), KeyFields.end(), D.KeyFields.begin());
    D.KeyFieldCount = static_cast<std::uint8_t>(KeyFields.size());
    return D;
}

class IndexFileTest : public ::testing::Test {
protected:
    TDataEngine Engine;
    TTempFolder Folder;
    TTestTable Table;
    std::string Path = Folder.File("harrowmark.idx");
    // NewFile reads this at each call, so a test that wants other pages sets it before Create.
    std::uint32_t PageSize = 4096;

    std::unique_ptr<TIndexFile> NewFile()
    {
        // Page size and field definitions are set before the file is opened or created. Reopening
        // builds a new object, so they have to be given again each time.
        auto File = std::make_unique<TIndexFile>(Engine, &Table);
        File->SetFileName(Path);
        File->SetPageSize(PageSize);
        File->SetFieldDefinitions(Fields());
        return File;
    }

    // Creates the file as table creation does: automatic primary index,
    // full-text slot, header and definitions written.
    std::unique_ptr<TIndexFile> Create()
    {
        auto File = NewFile();
        File->CreateFile();
        File->AddPrimaryIndex(TIndexDefinition{});
        // Host is CHAR and Notes is a MEMO; a full-text index accepts only text fields.
        File->SetFullTextIndex({3, 5});
        File->WriteHeader(true);
        File->WriteIndexDefinitions(true);
        File->InitializeBuffers();
        return File;
    }

    std::unique_ptr<TIndexFile> Reopen(std::unique_ptr<TIndexFile> File)
    {
        // Pages are flushed first, then the header and the definitions are written without force.
        // The old object is destroyed on the way, so a TIndexTree taken from it must not be used
        // afterwards; callers ask the returned file for a new one.
        File->FlushBuffers();
        File->WriteHeader(false);
        File->WriteIndexDefinitions(false);
        File->CloseFile();
        File = NewFile();
        File->OpenFile();
        return File;
    }

    // The bytes of a closed file whose primary tree holds RecordIDs 1 ... 600.
    std::vector<std::uint8_t> ClosedFileWith600Keys()
    {
        auto File = Create();
        TIndexTree Tree = File->Tree(0);
        // The number stored with each key equals its Id.
        for (int Id = 1; Id <= 600; ++Id) Tree.InsertKey(RecordKey(Id).data(), Id);
        Reopen(std::move(File))->CloseFile();
        return ReadWholeFile(Path);
    }
};

TEST_F(IndexFileTest, LogTableFileSizesThroughCreateInsertAndSplit)
{
    auto File = Create();
    // A file without pages is 512 header bytes plus 32 definition slots of 768: 512 + 24576 =
    // 25088.
    EXPECT_EQ(std::filesystem::file_size(Path), 25088u);
    // The field names the next page to append, and pages count from 1, so an empty file holds 1
    // here.
    EXPECT_EQ(File->GetHeader().NextEndingPage, 1u);
    EXPECT_TRUE(File->AutoPrimaryIndex());
    const std::vector<std::uint8_t> Bytes = ReadWholeFile(Path);
    // Byte 8 is the format version and the first four bytes are the update stamp, which stands at
    // 1 after the single header write in Create.
    EXPECT_EQ(Bytes[8], 6);
    EXPECT_EQ(GetU32(&Bytes[0]), 1u);
    for (std::size_t i = 34; i < 290; ++i) EXPECT_EQ(Bytes[i], 0) << i;
    // Slot 0 starts at 512. Its key is a four-byte RecordID with one indicator byte, hence 5.
    EXPECT_EQ(GetU16(&Bytes[512 + 61]), 5);                  // primary KeySize
    EXPECT_EQ(GetU16(&Bytes[512 + 259]), 65535);             // on RecordID
    // Slot 31 is the full-text index. Its name starts with a length byte, and the key field
    // numbers begin at offset 259, two bytes each.
    EXPECT_EQ(Bytes[512 + 31 * 768], 8);                     // "Sys Text"
    EXPECT_EQ(GetU16(&Bytes[512 + 31 * 768 + 259 + 2]), 5);  // MEMO field

    TIndexTree Tree = File->Tree(0);
    Tree.InsertKey(RecordKey(1).data(), 1);
    File = Reopen(std::move(File));
    EXPECT_EQ(std::filesystem::file_size(Path), 25088u + 4096u);
    EXPECT_EQ(File->GetRootPageNumber(0), 1u);

    TIndexTree Again = File->Tree(0);
    // A leaf has 4096 - 13 = 4083 bytes for entries of 9 (5 of key, 4 of number), so 453 fit. Key
    // 454 forces a split into two leaves under a new root, three pages in all.
    for (int Id = 2; Id <= 454; ++Id) Again.InsertKey(RecordKey(Id).data(), Id);
    File = Reopen(std::move(File));
    EXPECT_EQ(std::filesystem::file_size(Path), 25088u + 3 * 4096u);
    TTreeReport Report = VerifyTree(*File, 0, File->KeyFormat(0), "Primary");
    EXPECT_TRUE(Report.Findings.empty());
    EXPECT_EQ(Report.KeyCount, 454u);
    EXPECT_EQ(Report.Levels, 2);
    const std::vector<std::uint8_t> Image = ReadWholeFile(Path);
    // Page N starts at 25088 + (N - 1) * 4096, since page numbers begin at 1.
    const std::size_t Root = 25088 + (File->GetRootPageNumber(0) - 1) * 4096;
    EXPECT_EQ(Image[Root], ptRootInterior);
    EXPECT_EQ(GetU16(&Image[Root + 1]), 2);
    // Interior entries start after the 13-byte page header and take 13 bytes each: the key, a
    // four-byte number, then the count of keys below. The split divides 454 keys evenly into 227
    // and 227.
    EXPECT_EQ(GetU32(&Image[Root + 13 + 5 + 4]), 227u);
    EXPECT_EQ(GetU32(&Image[Root + 13 + 13 + 5 + 4]), 227u);
}

TEST_F(IndexFileTest, RandomInsertsAndDeletesSurviveFlushesAndReopening)
{
    auto File = Create();
    std::map<std::int32_t, std::uint32_t> Model;
    // The fixed seed gives the same sequence in each run, so a failure can be repeated.
    std::mt19937 Random(7);
    for (int Round = 0; Round < 6; ++Round) {
        // Taken anew in each round, because Reopen replaces the file object the previous tree
        // belonged to.
        TIndexTree Tree = File->Tree(0);
        for (int Step = 0; Step < 700; ++Step) {
            // Ids run from -1500 to 1499. One that is already present is deleted instead of
            // inserted, so deletes grow more frequent as the tree fills.
            const std::int32_t Id = static_cast<std::int32_t>(Random() % 3000) - 1500;
            if (Model.count(Id) != 0) {
                Tree.DeleteKey(RecordKey(Id).data());
                Model.erase(Id);
            } else {
                Tree.InsertKey(RecordKey(Id).data(), static_cast<std::uint32_t>(Step));
                Model[Id] = static_cast<std::uint32_t>(Step);
            }
        }
        File = Reopen(std::move(File));
        TTreeReport Report = VerifyTree(*File, 0, File->KeyFormat(0), "Primary");
        ASSERT_TRUE(Report.Findings.empty()) << Report.Findings.front();
        // The free-page check needs the pages the tree reached: each page must be either in the
        // tree or on the free chain.
        const auto Free = VerifyFreeChain(*File, Report.Pages);
        ASSERT_TRUE(Free.empty()) << Free.front();
        // Checked before the scan, which advances the model's iterator once per key and must not
        // run past its end.
        ASSERT_EQ(Report.KeyCount, Model.size());
        // The map iterates in signed order, so the comparison also proves that negative Ids sort
        // before positive ones in the encoded keys.
        auto M = Model.begin();
        File->Tree(0).Scan([&](const std::uint8_t* Key, std::uint32_t Number) {
            EXPECT_EQ(std::vector<std::uint8_t>(Key, Key + 5), RecordKey(M->first));
            EXPECT_EQ(Number, M->second);
            ++M;
            return true;
        });
    }
}

TEST_F(IndexFileTest, EncipheredFileReadsBackOnlyWithItsCipher)
{
    // Declared before the file, which gets only its address, so the cipher outlives the file
    // objects using it.
    TTableCipher Cipher("s3cret");
    auto File = NewFile();
    // The cipher has to be set before CreateFile and OpenFile, since the header itself is
    // enciphered.
    File->SetCipher(&Cipher);
    File->CreateFile();
    File->AddPrimaryIndex(TIndexDefinition{});
    File->WriteHeader(true);
    File->WriteIndexDefinitions(true);
    File->InitializeBuffers();
    TIndexTree Tree = File->Tree(0);
    for (int Id = 1; Id <= 600; ++Id) Tree.InsertKey(RecordKey(Id).data(), Id);
    File->FlushBuffers();
    File->WriteHeader(false);
    File->CloseFile();

    const std::vector<std::uint8_t> Bytes = ReadWholeFile(Path);
    EXPECT_NE(Bytes[8], 6);                  // header enciphered
    EXPECT_NE(GetU16(&Bytes[512 + 61]), 5);  // definitions enciphered
    auto Plain = NewFile();
    // Read without the cipher, the header bytes make no valid signature, so the open ends there
    // and not later in a damaged page.
    EXPECT_EQ(ErrorCodeOf([&] { Plain->OpenFile(); }), CAIRN_BADSIGNATURE);
    File = NewFile();
    File->SetCipher(&Cipher);
    File->OpenFile();
    const TTreeReport Report = VerifyTree(*File, 0, File->KeyFormat(0), "Primary");
    EXPECT_TRUE(Report.Findings.empty());
    EXPECT_EQ(Report.KeyCount, 600u);
}

TEST_F(IndexFileTest, DefinitionErrors)
{
    auto File = Create();
    struct TCase {
        const char* Name;
        TIndexDefinition Definition;
        std::uint16_t Code;
    };
    TIndexDefinition TooMany = Secondary("Many", {1});
    // Only the count is raised; behind field 1 the list holds zeros. The expected code is the
    // limit error, not the one for a hole in the fields, so the count is judged before the fields
    // are.
    TooMany.KeyFieldCount = 129;
    TIndexDefinition Compressed4 = Secondary("Packed", {1});
    Compressed4.KeyCompressionType = 4;
    // The largest key for 4096-byte pages is 4083 / 3 - 8 = 1353. Field 8 needs 1353 + 1 = 1354
    // even when unique. Field 7 needs 1353, but a non-unique index adds a four-byte suffix and
    // comes to 1357.
    const TCase Cases[] = {
        {"leading digit", Secondary("1234567890123456789012345678901", {1}), CAIRN_INVALIDINDEXNAME},
        {"too long", Secondary(std::string(61, 'x'), {1}), CAIRN_INVALIDINDEXNAME},
        {"blank name", Secondary("   ", {1}), CAIRN_INDEXNAMEREQUIRED},
        {"unknown field", Secondary("ByNothing", {9}), CAIRN_INVALIDIDXDESC},
        {"hole in the fields", Secondary("ByHole", {1, 0, 2}), CAIRN_INVALIDIDXDESC},
        {"BLOB field", Secondary("ByPicture", {4}), CAIRN_SEARCHCOLREQD},
        {"key too large", Secondary("ByWide", {6}), CAIRN_INVALIDKEY},
        {"key one byte too large", Secondary("ByOver", {8}, true), CAIRN_INVALIDKEY},
        {"suffix takes the key over the limit", Secondary("ByLimit", {7}), CAIRN_INVALIDKEY},
        {"compression type 4", Compressed4, CAIRN_INVALIDKEY},
        {"129 key fields", TooMany, CAIRN_INDEXLIMIT},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(ErrorCodeOf([&] { File->AddSecondaryIndex(Case.Definition); }), Case.Code) << Case.Name;
    // None of the refused definitions may leave a slot in use.
    EXPECT_EQ(File->IndexCount(), 0);

    TIndexDefinition PrimaryCompressed4 = Secondary("", {1});
    PrimaryCompressed4.KeyCompressionType = 4;
    EXPECT_EQ(ErrorCodeOf([&] { File->AddPrimaryIndex(PrimaryCompressed4); }), CAIRN_INVALIDKEY);
    // A refused primary definition leaves the automatic one in place.
    EXPECT_TRUE(File->AutoPrimaryIndex());
    // The same field passes once the index is unique: no suffix is added and the key is exactly
    // 1353 bytes.
    File->AddSecondaryIndex(Secondary("ByLimit", {7}, true));
    EXPECT_EQ(File->GetIndexDefinition(1).KeySize, MaximumKeySize(4096));
    // Frees slot 1 again, so the next index added lands there.
    File->DeleteIndex(1, true);

    File->AddSecondaryIndex(Secondary("  ByHost ", {3}));
    EXPECT_EQ(File->GetIndexDefinition(1).IndexName, "ByHost");
    EXPECT_EQ(File->GetIndexDefinition(1).KeySize, 31 + 1 + 4);  // value, indicator, suffix
    // Names are compared without regard to case, so BYHOST collides with ByHost.
    EXPECT_EQ(ErrorCodeOf([&] { File->AddSecondaryIndex(Secondary("BYHOST", {1})); }), CAIRN_INDEXEXISTS);
    // Adds 29 more to ByHost, filling slots 1 to 30. Slot 0 belongs to the primary and slot 31 to
    // the full-text index, so one more is refused.
    for (int i = 2; i <= 30; ++i) File->AddSecondaryIndex(Secondary("Index" + std::to_string(i), {1, 2}));
    EXPECT_EQ(File->IndexCount(), 30);
    EXPECT_EQ(ErrorCodeOf([&] { File->AddSecondaryIndex(Secondary("Index31", {1})); }), CAIRN_INDEXLIMIT);

    File->AddPrimaryIndex(Secondary("ignored", {1, 2}));  // replaces the automatic one
    // A primary index drops the name it is given and becomes unique although the definition did
    // not ask for it. Its key is 4 + 1 for Id and 8 + 1 for Timestamp, without a suffix.
    EXPECT_EQ(File->GetIndexDefinition(0).IndexName, "");
    EXPECT_TRUE(File->GetIndexDefinition(0).KeyUnique);
    EXPECT_EQ(File->GetIndexDefinition(0).KeySize, 5 + 9);
    // Only the automatic primary may be replaced; one defined by the user has to be deleted first.
    EXPECT_EQ(ErrorCodeOf([&] { File->AddPrimaryIndex(Secondary("", {1})); }), CAIRN_PRIMARYKEYREDEFINE);
    EXPECT_EQ(ErrorCodeOf([&] { File->SetFullTextIndex({1}); }), CAIRN_SEARCHCOLREQD);
}

TEST_F(IndexFileTest, DeleteIndexShiftsFollowingSlotsOrRestoresTheAutomaticPrimary)
{
    auto File = Create();
    for (const char* Name : {"A", "B", "C"}) File->AddSecondaryIndex(Secondary(Name, {1}));
    // The root numbers are mere markers here: they show whether a root moves along with its
    // definition.
    File->SetRootPageNumber(2, 7);
    File->SetRootPageNumber(3, 9);
    File->DeleteIndex(2, true);
    EXPECT_EQ(File->IndexCount(), 2);
    // Deleting B from slot 2 moves C down from slot 3 together with its root 9. The vacated slot 3
    // must lose its root, or the next index put there would start on a foreign page.
    EXPECT_EQ(File->GetIndexDefinition(2).IndexName, "C");
    EXPECT_EQ(File->GetRootPageNumber(2), 9u);
    EXPECT_EQ(File->GetRootPageNumber(3), 0u);
    EXPECT_TRUE(File->IndexExists("c"));
    EXPECT_FALSE(File->IndexExists("B"));

    File->AddPrimaryIndex(Secondary("", {3}));
    EXPECT_FALSE(File->AutoPrimaryIndex());
    // Slot 0 does not shift. Removing the user's primary puts the automatic one back, because a
    // table always needs a primary index.
    File->DeleteIndex(0, false);
    EXPECT_TRUE(File->AutoPrimaryIndex());
    File = Reopen(std::move(File));
    EXPECT_EQ(File->IndexCount(), 2);
    EXPECT_EQ(File->GetIndexDefinition(2).IndexName, "C");
    // The full-text slot is fixed and does not take part in the shift.
    EXPECT_EQ(File->GetIndexDefinition(31).IndexName, "Sys Text");

    // Drops the secondary indexes with their roots, the marker 9 among them, and empties the
    // full-text field list. The header check at the end would object to a root left pointing at a
    // page the file does not have.
    File->RedefineAsAutomatic();
    File = Reopen(std::move(File));
    EXPECT_EQ(File->IndexCount(), 0);
    EXPECT_TRUE(File->AutoPrimaryIndex());
    EXPECT_EQ(File->GetRootPageNumber(2), 0u);
    EXPECT_EQ(File->GetIndexDefinition(31).KeyFieldCount, 0);
    EXPECT_EQ(ErrorCodeOf([&] { File->CheckHeader(); }), 0);
}

TEST_F(IndexFileTest, ForeignAndDamagedHeadersAreRefusedOnOpen)
{
    Create()->CloseFile();
    const std::vector<std::uint8_t> Good = ReadWholeFile(Path);
    struct TCase {
        const char* Name;
        std::size_t Offset;
        std::uint8_t Value;
        std::uint16_t Code;
    };
    // Each case changes one byte of a good file. NextEndingPage occupies bytes 29 to 32, low byte
    // first, and holds 1: clearing byte 29 makes it 0, and 0x80 in byte 32 makes it 2^31 + 1. Byte
    // 33 counts the secondary indexes, 30 at most. An older version has its own code, a newer one
    // counts as foreign.
    const TCase Cases[] = {
        {"version 5", 8, 5, CAIRN_OLDVERSION},
        {"version 7", 8, 7, CAIRN_BADSIGNATURE},
        {"foreign signature", 9, static_cast<std::uint8_t>(Good[9] ^ 0x5A), CAIRN_BADSIGNATURE},
        {"31 secondary indexes", 33, 31, CAIRN_HEADERCORRUPT},
        {"NextEndingPage 0", 29, 0, CAIRN_HEADERCORRUPT},
        {"NextEndingPage above 2^31 - 1", 32, 0x80, CAIRN_HEADERCORRUPT},
    };
    for (const TCase& Case : Cases) {
        std::vector<std::uint8_t> Bad = Good;
        Bad[Case.Offset] = Case.Value;
        WriteWholeFile(Path, Bad);
        auto File = NewFile();
        EXPECT_EQ(ErrorCodeOf([&] { File->OpenFile(); }), Case.Code) << Case.Name;
        // A refused open must not leave the file held, or the next round could not use it.
        EXPECT_FALSE(File->IsOpen()) << Case.Name;
    }
}

TEST_F(IndexFileTest, CheckHeaderAndRepairReportEachFinding)
{
    auto File = Create();
    File->AddSecondaryIndex(Secondary("ByHost", {3}));
    File->AddSecondaryIndex(Secondary("ById", {1}));
    File = Reopen(std::move(File));
    EXPECT_EQ(ErrorCodeOf([&] { File->CheckHeader(); }), 0);

    TIndexDefinition Renamed = File->GetIndexDefinition(2);
    Renamed.IndexName = "byhost";  // duplicate of slot 1
    // The right size for Id is 4 + 1 + 4 = 9.
    Renamed.KeySize = 3;           // stored size wrong
    File->SetIndexDefinition(2, Renamed);
    TIndexDefinition Broken = File->GetIndexDefinition(1);
    Broken.KeyFields[1] = 44;  // unknown field
    Broken.KeyFieldCount = 2;
    File->SetIndexDefinition(1, Broken);
    File->SetRootPageNumber(1, 3);  // the file has no pages
    File->SetNextFreePageNumber(8);

    EXPECT_EQ(ErrorCodeOf([&] { File->CheckHeader(); }), CAIRN_HEADERCORRUPT);
    std::vector<std::string> Verified;
    EXPECT_FALSE(File->RepairHeader(true, [&](const std::string& M) { Verified.push_back(M); }));
    // The two page pointers come first, then the findings on definitions. ByHost gets no size
    // finding: its stored 36 is still right for Host alone, once the unknown field is left out.
    const std::vector<std::string> Expected = {
        "Invalid free index page pointer",
        "Invalid root page pointer for index ByHost",
        "Duplicate index name for index byhost",
        "Invalid field number 44 in index ByHost",
        "Invalid key field count of 2 for index ByHost",
        "Invalid key size of 3 for index byhost",
    };
    EXPECT_EQ(Verified, Expected);

    std::vector<std::string> Repaired;
    // The page pointers are put right by hand, which leaves exactly the four definition findings
    // for the repair run.
    File->SetRootPageNumber(1, 0);
    File->SetNextFreePageNumber(0);
    // The result is false although everything gets fixed: it says whether something was found, not
    // whether it remains.
    EXPECT_FALSE(File->RepairHeader(false, [&](const std::string& M) { Repaired.push_back(M); }));
    ASSERT_EQ(Repaired.size(), 4u);
    EXPECT_EQ(Repaired[0], "Duplicate index name for index byhost, error fixed");
    // The later slot gives way and gets an underscore before its name, while slot 1 keeps ByHost.
    EXPECT_EQ(File->GetIndexDefinition(2).IndexName, "_byhost");
    EXPECT_EQ(File->GetIndexDefinition(1).KeyFields[1], 0);
    EXPECT_EQ(File->GetIndexDefinition(1).KeyFieldCount, 1);
    // After the repair, the check that raised an error before has to pass.
    EXPECT_EQ(ErrorCodeOf([&] { File->CheckHeader(); }), 0);
}

TEST_F(IndexFileTest, HeaderChangedByAnotherWriterIsCheckedBeforeUse)
{
    auto File = Create();
    const std::vector<std::uint8_t> Good = ReadWholeFile(Path);
    std::vector<std::uint8_t> Bad = Good;
    // CheckForChanges recognises a foreign write by the stamp, so the stamp must differ for the
    // damaged field to be looked at.
    Bad[0] ^= 1;  // another stamp
    Bad[29] = 0;  // NextEndingPage 0
    WriteWholeFile(Path, Bad);
    EXPECT_EQ(ErrorCodeOf([&] { File->CheckForChanges(); }), CAIRN_HEADERCORRUPT);
    EXPECT_EQ(File->PageCount(), 0u);  // the header in use is the last sound one
}

TEST_F(IndexFileTest, UnknownKeyPackingOnDiskFailsTheHeaderCheck)
{
    Create()->CloseFile();
    std::vector<std::uint8_t> Bytes = ReadWholeFile(Path);
    Bytes[512 + 129] = 4;  // slot 0's KeyCompressionType
    WriteWholeFile(Path, Bytes);
    auto File = NewFile();
    // An unknown compression type does not stop the open; only CheckHeader reports it, so a repair
    // can still get at the file.
    File->OpenFile();
    EXPECT_EQ(ErrorCodeOf([&] { File->CheckHeader(); }), CAIRN_HEADERCORRUPT);
    std::vector<std::string> Repaired;
    EXPECT_FALSE(File->RepairHeader(false, [&](const std::string& M) { Repaired.push_back(M); }));
    // A table keeps a primary index: the automatic one takes the place.
    EXPECT_EQ(Repaired, std::vector<std::string>{"Invalid key compression type of 4 for index Primary, error fixed "
                                                 "and the automatic primary index put in its place"});
    // A secondary index with an unusable definition is marked for removal, but slot 0 is refilled
    // and must not carry that mark.
    EXPECT_FALSE(File->GetIndexDefinition(0).RemoveIndex);
    EXPECT_TRUE(File->AutoPrimaryIndex());
}

// A page count far beyond the file (the largest the header may hold): the
// free-page check lists a few unreached pages and counts the rest.
TEST_F(IndexFileTest, FreeChainCheckStaysSmallWhenThePageCountIsWrong)
{
    std::vector<std::uint8_t> Bytes = ClosedFileWith600Keys();
    // Bytes 29 to 32 hold NextEndingPage, so the header now claims 0x7FFFFFFE pages while the file
    // has three.
    PutU32(&Bytes[29], 0x7FFFFFFF);
    WriteWholeFile(Path, Bytes);
    auto File = NewFile();
    File->OpenFile();
    const TTreeReport Report = VerifyTree(*File, 0, File->KeyFormat(0), "Primary");
    EXPECT_TRUE(Report.Findings.empty());
    const std::vector<std::string> Free = VerifyFreeChain(*File, Report.Pages);
    // Sixteen pages are named one by one and a single line sums up the rest. The 600 keys use
    // pages 1 to 3, so the list starts at page 4 and the rest is 0x7FFFFFFE - 3 - 16 = 2147483627.
    ASSERT_EQ(Free.size(), 17u);
    EXPECT_EQ(Free.front(), "Index page 4 is neither in use nor on the free page chain");
    EXPECT_EQ(Free.back(), std::to_string(0x7FFFFFFEu - 3 - 16) +
                               " more index pages are neither in use nor on the free page chain");
}

// Inserting until the file reaches the size limit: each insert that needs a
// page the file cannot have raises 9479 and leaves the tree exactly as it
// was, also on disk after a flush and a reopen.
TEST_F(IndexFileTest, FullFileRefusesTheInsertThatNeedsAPageAndChangesNothing)
{
    // Follows from the page size: 1024 - 13 = 1011 bytes, divided by 9 per leaf entry and 13 per
    // interior entry. Small pages reach the limit after few inserts.
    PageSize = 1024;  // 112 keys a leaf, 77 entries an interior page
    enum class TOrder { Ascending,
                        Descending,
                        Random };
    for (TOrder Order : {TOrder::Ascending, TOrder::Descending, TOrder::Random}) {
        SCOPED_TRACE(static_cast<int>(Order));
        std::filesystem::remove(Path);
        // The limit belongs to the engine and would carry over from the previous round, so it is
        // lifted while the new file is created and then set to the header plus 40 pages.
        Engine.FMaximumFileSize = std::numeric_limits<std::int64_t>::max();
        auto File = Create();
        Engine.FMaximumFileSize = IndexFileHeaderSize + 40 * 1024;
        std::set<std::int32_t> Model;
        std::mt19937 Random(3);
        int Refused = 0;
        // Inserts go on after the first refusal, up to 25 refusals, because a damaged tree may
        // show only when more keys arrive. In random order, keys whose leaf still has room succeed
        // in between.
        for (std::int32_t Step = 1; Step <= 20000 && Refused < 25; ++Step) {
            const std::int32_t Id = Order == TOrder::Ascending    ? Step
                                    : Order == TOrder::Descending ? -Step
                                                                  : static_cast<std::int32_t>(Random() % 1000000);
            // Only the random order can repeat an Id, which would raise a duplicate error instead
            // of testing the limit.
            if (Model.count(Id) != 0) continue;
            TIndexTree Tree = File->Tree(0);
            const std::uint16_t Code = ErrorCodeOf([&] { Tree.InsertKey(RecordKey(Id).data(), static_cast<std::uint32_t>(Step)); });
            ASSERT_TRUE(Code == 0 || Code == CAIRN_TABLEFULL) << Code;
            if (Code == 0) {
                Model.insert(Id);
                continue;
            }
            ++Refused;
            // The refused key must be absent and the count unchanged, checked right after each
            // refusal and not only at the end.
            ASSERT_FALSE(Tree.KeyExists(RecordKey(Id).data()));
            ASSERT_EQ(Tree.KeyCount(), Model.size());
        }
        ASSERT_GT(Refused, 0);
        if (Order == TOrder::Ascending) {
            // Moving the first key behind the last needs a split of the full
            // last leaf: the update is refused and the first key stays.
            const std::int32_t First = *Model.begin(), Behind = *Model.rbegin() + 1;
            TIndexTree Tree = File->Tree(0);
            EXPECT_EQ(ErrorCodeOf([&] { Tree.UpdateKey(RecordKey(First).data(), RecordKey(Behind).data(), 1); }),
                      CAIRN_TABLEFULL);
            EXPECT_TRUE(Tree.KeyExists(RecordKey(First).data()));
            EXPECT_FALSE(Tree.KeyExists(RecordKey(Behind).data()));
        }
        // Flushing the full file must manage without new pages. The size then is the header plus
        // 41 pages, 25088 + 41 * 1024 = 67072, one page past the limit.
        File = Reopen(std::move(File));
        // A page is appended while the file is within the limit.
        EXPECT_EQ(std::filesystem::file_size(Path), static_cast<std::uintmax_t>(Engine.FMaximumFileSize) + PageSize);
        const TTreeReport Report = VerifyTree(*File, 0, File->KeyFormat(0), "Primary");
        ASSERT_TRUE(Report.Findings.empty()) << Report.Findings.front();
        // An empty result means that no refused split took a page and then lost it.
        EXPECT_TRUE(VerifyFreeChain(*File, Report.Pages).empty());
        auto M = Model.begin();
        File->Tree(0).Scan([&](const std::uint8_t* Key, std::uint32_t) {
            EXPECT_EQ(std::vector<std::uint8_t>(Key, Key + 5), RecordKey(*M));
            ++M;
            return true;
        });
        EXPECT_EQ(M, Model.end());
        File->CloseFile();
    }
}

// The repairs that drop something: an index whose key cannot be built any
// more is marked for removal, a non-text field leaves the full-text index,
// and the primary index is mended in place. Each must touch only the damaged
// definition; verification alone must change nothing.
TEST_F(IndexFileTest, DestructiveRepairsTouchOnlyTheDamagedDefinition)
{
    using TDefinitions = std::vector<TIndexDefinition>;
    struct TCase {
        const char* Name;
        std::size_t Slot;  // the one definition the repair may change
        std::function<void(TIndexFile&)> Damage;
        std::vector<std::string> Verified, Repaired;
        std::function<void(const TIndexFile&)> Check;
    };
    const auto Redefine = [](std::size_t Slot, const std::function<void(TIndexDefinition&)>& Change) {
        // Change is captured by value, since the lambda passed in is a temporary that is gone by
        // the time the table runs the damage.
        return [Slot, Change](TIndexFile& File) {
            TIndexDefinition D = File.GetIndexDefinition(Slot);
            Change(D);
            File.SetIndexDefinition(Slot, D);
        };
    };
    const TCase Cases[] = {
        {"secondary keyed on a BLOB only", 2, Redefine(2, [](TIndexDefinition& D) { D.KeyFields[0] = 4; }), {"Invalid field number 4 in index ById", "Invalid key size of 4 for index ById"}, {"Invalid field number 4 in index ById, error fixed", "Invalid key size of 4 for index ById, error fixed and index removed"}, [](const TIndexFile& File) {
             // Without its BLOB field the index has no key field left, only the four-byte suffix,
             // which is the size 4 in the message. Nothing can be indexed with that, so it is
             // marked for removal.
             EXPECT_TRUE(File.GetIndexDefinition(2).RemoveIndex);
             EXPECT_EQ(File.GetIndexDefinition(2).KeyFields[0], 0);
         }},
        {"full-text index holding a number field", 31, Redefine(31, [](TIndexDefinition& D) { D.KeyFields = {3, 1, 5}; D.KeyFieldCount = 3; }), {"Invalid field type Id in index Sys Text"}, {"Invalid field type Id in index Sys Text, error fixed and field removed from index"}, [](const TIndexFile& File) {
             // The number field between the two text fields is taken out and the rest closes up:
             // 3, 1, 5 becomes 3, 5, 0.
             const TIndexDefinition& D = File.GetIndexDefinition(31);
             EXPECT_EQ(D.KeyFieldCount, 2);
             EXPECT_EQ((std::vector<std::uint16_t>(D.KeyFields.begin(), D.KeyFields.begin() + 3)),
                       (std::vector<std::uint16_t>{3, 5, 0}));
         }},
        {"full-text definition with a wrong key size", 31, Redefine(31, [](TIndexDefinition& D) { D.KeySize = 12; }), {"Invalid index definition for index Sys Text"}, {"Invalid index definition for index Sys Text, error fixed"}, [](const TIndexFile& File) {
             const TIndexDefinition& D = File.GetIndexDefinition(31);
             EXPECT_EQ(D.KeySize, FullTextKeySize);
             EXPECT_EQ(D.KeyFieldCount, 2) << "its text fields are kept";
             EXPECT_EQ(D.KeyFields[1], 5);
         }},
        {"named, non-unique primary index", 0, Redefine(0, [](TIndexDefinition& D) { D.IndexName = "Prim"; D.KeyUnique = false; }), {"Invalid primary index definition", "Invalid key size of 32 for index Primary"}, {"Invalid primary index definition, error fixed"}, [](const TIndexFile& File) {
             // The stored 32 bytes (31 + 1) are right for a unique index but not for a non-unique
             // one, which needs 36. Verifying therefore reports the size too, while the repair
             // makes the index unique first and the size finding disappears.
             const TIndexDefinition& D = File.GetIndexDefinition(0);
             EXPECT_EQ(D.IndexName, "");
             EXPECT_TRUE(D.KeyUnique);
             EXPECT_EQ(D.KeyFields[0], 3) << "the user's primary key stays";
         }},
        {"primary index without key fields", 0, Redefine(0, [](TIndexDefinition& D) { D.KeyFields = {}; D.KeyFieldCount = 0; }), {"Invalid primary index definition", "Invalid key size of 0 for index Primary"}, {"Invalid primary index definition, error fixed"}, [](const TIndexFile& File) {
             // With no field left to keep, the automatic primary takes over, where the previous
             // case could hold on to the user's key.
             EXPECT_TRUE(File.AutoPrimaryIndex());
             EXPECT_FALSE(File.GetIndexDefinition(0).RemoveIndex);
         }},
        {"data root beyond the file", 1, [](TIndexFile& File) { File.SetDataRootPageNumber(1, 9); }, {"Invalid data root page pointer for index ByHost"}, {"Invalid data root page pointer for index ByHost"}, [](const TIndexFile& File) { EXPECT_EQ(File.GetDataRootPageNumber(1), 9u) << "reported, not guessed at"; }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto File = Create();
        // Gives each case the same layout: the user's primary on Host in slot 0, ByHost in slot 1,
        // ById in slot 2 and the full-text index in slot 31.
        File->AddPrimaryIndex(Secondary("", {3}));
        File->AddSecondaryIndex(Secondary("ByHost", {3}));
        File->AddSecondaryIndex(Secondary("ById", {1}));
        File = Reopen(std::move(File));
        Case.Damage(*File);
        const auto Snapshot = [&File] {
            TDefinitions All;
            for (std::size_t Slot = 0; Slot < IndexSlotCount; ++Slot) All.push_back(File->GetIndexDefinition(Slot));
            return All;
        };
        // Taken after the damage, so both comparisons below measure only what RepairHeader itself
        // does.
        const TDefinitions Damaged = Snapshot();

        std::vector<std::string> Log;
        EXPECT_FALSE(File->RepairHeader(true, [&](const std::string& M) { Log.push_back(M); }));
        EXPECT_EQ(Log, Case.Verified);
        EXPECT_EQ(Snapshot(), Damaged) << "verifying changes nothing";

        Log.clear();
        // Works on the same damaged object. That is valid because the verifying run before it was
        // shown to change nothing.
        EXPECT_FALSE(File->RepairHeader(false, [&](const std::string& M) { Log.push_back(M); }));
        EXPECT_EQ(Log, Case.Repaired);
        Case.Check(*File);
        const TDefinitions Repaired = Snapshot();
        for (std::size_t Slot = 0; Slot < IndexSlotCount; ++Slot) {
            // The damaged slot is left to the case's own Check; the other 31 must come through
            // unchanged.
            if (Slot == Case.Slot) continue;
            EXPECT_EQ(Repaired[Slot], Damaged[Slot]) << "slot " << Slot;
        }
    }
}

TEST_F(IndexFileTest, DamagedPageOnDiskRaises8965)
{
    std::vector<std::uint8_t> Bytes = ClosedFileWith600Keys();
    // The two bytes after the page type hold the key count, low byte first: FF 7F reads as 32767,
    // while a leaf holds 453 at most.
    Bytes[25088 + 1] = 0xFF;  // page 1: more keys than fit
    Bytes[25088 + 2] = 0x7F;
    WriteWholeFile(Path, Bytes);
    auto File = NewFile();
    // The header is intact, so the open succeeds. The damage shows only when a tree operation
    // loads the page.
    File->OpenFile();
    TIndexTree Damaged = File->Tree(0);
    // Key 0 sorts before the stored Ids 1 to 600, so the insert runs down the lower edge of the
    // tree. The scan below meets the same page while reading all keys.
    EXPECT_EQ(ErrorCodeOf([&] { Damaged.InsertKey(RecordKey(0).data(), 1); }), CAIRN_INDEXCORRUPT);
    EXPECT_EQ(ErrorCodeOf([&] { Damaged.Scan([](const std::uint8_t*, std::uint32_t) { return true; }); }),
              CAIRN_INDEXCORRUPT);
    // Verification reports the damage as a finding instead of raising an error, so a check can
    // describe a broken tree.
    EXPECT_FALSE(VerifyTree(*File, 0, File->KeyFormat(0), "Primary").Findings.empty());
}

}  // namespace
}  // namespace cairn::testing
