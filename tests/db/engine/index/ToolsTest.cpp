// cairn-check and the index sections of cairn-inspect, run as the programs
// they are on a log table written the way inserts write it.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/LogTable.h"
#include "db/engine/data/LogTableFile.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/file/FileTestSupport.h"
#include "db/engine/blob/BlobFile.h"
#include "db/engine/index/IndexFile.h"

#if defined(CAIRN_CHECK_PATH) && defined(CAIRN_INSPECT_PATH)

namespace cairn::testing {
namespace {

struct TRun {
    int Status = -1;
    std::string Out;
};

TRun RunTool(const std::string& Tool, const std::string& Arguments)
{
    TRun Result;
    FILE* Pipe = popen((Tool + " " + Arguments + " 2>&1").c_str(), "r");
    if (Pipe == nullptr) return Result;
    std::array<char, 4096> Chunk{};
    while (const std::size_t n = std::fread(Chunk.data(), 1, Chunk.size(), Pipe)) Result.Out.append(Chunk.data(), n);
    const int Status = pclose(Pipe);
    Result.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return Result;
}

constexpr int Rows = 500;

class ToolsTest : public ::testing::Test {
public:
    TTempFolder Folder;
    TDataEngine Engine;
    TTestTable Table;
    std::string Base = Folder.File("harrowmark");

    // The log table with 500 rows (slot 7 deleted again), its primary tree
    // on RecordID and a compressed non-unique secondary index on Host.
    void SetUp() override
    {
        test::CreateTableFile(Engine, Table, Base + ".dat", test::LogTableFields());
        TDataFile Data(Engine, &Table);
        Data.SetFileName(Base + ".dat");
        Data.OpenFile();
        TIndexFile Index(Engine, &Table);
        Index.SetTable(Data);
        Index.SetFileName(Base + ".idx");
        Index.CreateFile();
        Index.AddPrimaryIndex(TIndexDefinition{});
        TIndexDefinition ByHost;
        ByHost.IndexName = "ByHost";
        ByHost.KeyFields[0] = 3;
        ByHost.KeyFieldCount = 1;
        ByHost.KeyCompressionType = kcFull;
        Index.AddSecondaryIndex(ByHost);
        Index.SetFullTextIndex({});
        TRecordFormat Format(Engine, "harrowmark", Data.FieldDefinitions(), Data.RecordLength(), 0);
        Format.SetNowSource([] { return 41297.5; });
        for (int i = 1; i <= Rows; ++i) {
            test::InsertRow(Data, Format, [&](std::vector<std::uint8_t>& Row) {
                const std::string Host = "host" + std::to_string(i % 17);
                Format.PutField(3, Row, test::Bytes(Host));
            });
        }
        for (std::int32_t Number = 1; Number <= Rows; ++Number) {
            TBufferRef Slot;
            ASSERT_TRUE(Data.ReadRecordSlot(nullptr, Number, TBufferedFile::DirectionNone, Slot));
            for (std::size_t Index_ : {std::size_t{0}, std::size_t{1}})
                Index.Tree(Index_).InsertKey(Index.KeyBuilder(Index_).GetKeyValues(Slot->Data()).data(),
                                             static_cast<std::uint32_t>(Number));
        }
        TBufferRef Seventh;
        ASSERT_TRUE(Data.ReadRecordSlot(nullptr, 7, TBufferedFile::DirectionNone, Seventh));
        for (std::size_t Slot : {std::size_t{0}, std::size_t{1}})
            Index.Tree(Slot).DeleteKey(Index.KeyBuilder(Slot).GetKeyValues(Seventh->Data()).data());
        Data.FreeRecordSlot(Seventh.As<TRecord>());
        Data.DecRecordCount();
        Seventh.Release();
        Data.FlushBuffers();
        Data.WriteHeader(false);
        Index.FlushBuffers();
        Index.WriteHeader(true);
        Index.WriteIndexDefinitions(true);
        Index.CloseFile();
        Data.CloseFile();
    }

    TRun Check() { return RunTool(CAIRN_CHECK_PATH, Base); }
};

TEST_F(ToolsTest, HealthyTableChecksCleanAndInspectShowsTheIndexes)
{
    const TRun Clean = Check();
    EXPECT_EQ(Clean.Status, 0) << Clean.Out.substr(0, 2000);
    EXPECT_TRUE(Clean.Out.empty()) << Clean.Out.substr(0, 2000);
    const TRun Inspect = RunTool(CAIRN_INSPECT_PATH, "--no-records " + Base);
    ASSERT_EQ(Inspect.Status, 0) << Inspect.Out;
    for (const char* Expected : {"\"index_header\": {", "\"NextEndingPage\":", "\"IndexCount\": 1,", "\"indexes\": [",
                                 "\"IndexName\": \"ByHost\",", "\"KeySize\": 5,", "\"Levels\": 2,", "\"Keys\": 499",
                                 "\"IndexName\": \"Sys Text\","})
        EXPECT_NE(Inspect.Out.find(Expected), std::string::npos) << Expected << "\n" << Inspect.Out;
    EXPECT_EQ(Inspect.Out.find("blob_header"), std::string::npos);
}

TEST_F(ToolsTest, EachDamageIsReportedWithExitStatus1)
{
    struct TDamage {
        const char* Name;
        std::function<void(ToolsTest&)> Apply;
        const char* Expected;
    };
    const std::int64_t SlotOffset = 512 + 6 * 768;  // slot 1 of the data file
    const TDamage Damages[] = {
        {"record value", [&](ToolsTest& T) {
             auto Bytes = ReadWholeFile(T.Base + ".dat");
             Bytes[SlotOffset + 104 * 2 + 40] ^= 0x20;  // Host of record 3
             WriteWholeFile(T.Base + ".dat", Bytes);
         }, "Record hash not correct for record 3"},
        {"key missing", [&](ToolsTest& T) {
             TDataFile Data(T.Engine, &T.Table);
             Data.SetFileName(T.Base + ".dat");
             Data.OpenFile();
             TIndexFile Index(T.Engine, &T.Table);
             Index.SetTable(Data);
             Index.SetFileName(T.Base + ".idx");
             Index.OpenFile();
             std::uint8_t Key[5] = {1};
             EncodeKeyInteger(42, Key + 1);
             Index.Tree(0).DeleteKey(Key);
             Index.FlushBuffers();
             Index.WriteHeader(false);
             Index.CloseFile();
             Data.CloseFile();
         }, "Key for record 42 missing from index Primary"},
        {"page type", [&](ToolsTest& T) {
             auto Bytes = ReadWholeFile(T.Base + ".idx");
             Bytes[25088] = 7;
             WriteWholeFile(T.Base + ".idx", Bytes);
         }, "Cannot read index page 1 of index"},
        {"free page pointer", [&](ToolsTest& T) {
             auto Bytes = ReadWholeFile(T.Base + ".idx");
             PutU32(&Bytes[25], 999);
             WriteWholeFile(T.Base + ".idx", Bytes);
         }, "Invalid free index page pointer"},
        {"free record chain", [&](ToolsTest& T) {
             auto Bytes = ReadWholeFile(T.Base + ".dat");
             Bytes[SlotOffset + 104 * 9] = 1;  // slot 10 marked deleted, off the chain
             WriteWholeFile(T.Base + ".dat", Bytes);
         }, "Deleted record 10 is not on the free record chain"},
        {"index file missing", [&](ToolsTest& T) { std::remove((T.Base + ".idx").c_str()); },
         "Index file " },
    };
    for (const TDamage& Damage : Damages) {
        SetUp();
        Damage.Apply(*this);
        const TRun Result = Check();
        EXPECT_EQ(Result.Status, 1) << Damage.Name << "\n" << Result.Out.substr(0, 2000);
        EXPECT_NE(Result.Out.find(Damage.Expected), std::string::npos) << Damage.Name << "\n" << Result.Out.substr(0, 2000);
    }
}

TEST_F(ToolsTest, UnopenableTableExitsWith2)
{
    EXPECT_EQ(RunTool(CAIRN_CHECK_PATH, Folder.File("nothing")).Status, 2);
    EXPECT_EQ(RunTool(CAIRN_CHECK_PATH, "").Status, 2);
    auto Bytes = ReadWholeFile(Base + ".dat");
    Bytes[8] = 9;
    WriteWholeFile(Base + ".dat", Bytes);
    EXPECT_EQ(Check().Status, 2);
}

TEST_F(ToolsTest, TableWithABlobFieldShowsItsBlobHeaderAndChecksClean)
{
    const std::string Other = Folder.File("pictures");
    std::vector<TFieldDefinition> Fields = test::LogTableFields();
    Fields.push_back(test::MakeField(7, "Picture", TypeBlob));
    test::CreateTableFile(Engine, Table, Other + ".dat", Fields);
    TDataFile Data(Engine, &Table);
    Data.SetFileName(Other + ".dat");
    Data.OpenFile();
    TIndexFile Index(Engine, &Table);
    Index.SetTable(Data);
    Index.SetFileName(Other + ".idx");
    Index.CreateFile();
    Index.AddPrimaryIndex(TIndexDefinition{});
    Index.SetFullTextIndex({});
    Index.WriteHeader(true);
    Index.WriteIndexDefinitions(true);
    Index.CloseFile();
    TBlobFile Blob(Engine, &Table, Data.BlobBlockSize());
    Blob.SetFileName(Other + ".blb");
    Blob.CreateFile();
    Blob.WriteHeader(true);
    Blob.CloseFile();
    Data.CloseFile();

    const TRun Inspect = RunTool(CAIRN_INSPECT_PATH, Other);
    ASSERT_EQ(Inspect.Status, 0) << Inspect.Out;
    for (const char* Expected : {"\"blob_header\": {", "\"NextEndingBlock\": \"1\"", "\"VersionNum\": \"6\""})
        EXPECT_NE(Inspect.Out.find(Expected), std::string::npos) << Expected << "\n" << Inspect.Out;
    const TRun Clean = RunTool(CAIRN_CHECK_PATH, Other);
    EXPECT_EQ(Clean.Status, 0) << Clean.Out.substr(0, 2000);
    std::remove((Other + ".blb").c_str());
    const TRun Missing = RunTool(CAIRN_CHECK_PATH, Other);
    EXPECT_EQ(Missing.Status, 1);
    EXPECT_NE(Missing.Out.find("BLOB file"), std::string::npos) << Missing.Out;
}

}  // namespace
}  // namespace cairn::testing

#endif
