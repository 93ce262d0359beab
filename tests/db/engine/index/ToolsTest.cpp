// cairn-check and the index sections of cairn-inspect, run as the programs
// they are on a log table written the way inserts write it.

#include "ToolFixture.h"

#include "db/engine/blob/BlobFile.h"

#if defined(CAIRN_CHECK_PATH) && defined(CAIRN_INSPECT_PATH)

namespace cairn::testing {
namespace {

TEST_F(ToolsTest, HealthyTableChecksCleanAndInspectShowsTheIndexes)
{
    // A clean table gives status 0 and prints nothing at all, so the empty output is checked as
    // well as the status.
    const TRun Clean = Check();
    EXPECT_EQ(Clean.Status, 0) << Clean.Out.substr(0, 2000);
    EXPECT_TRUE(Clean.Out.empty()) << Clean.Out.substr(0, 2000);
    const TRun Inspect = RunTool(CAIRN_INSPECT_PATH, "--no-records " + Base);
    ASSERT_EQ(Inspect.Status, 0) << Inspect.Out;
    // IndexCount leaves out the primary index, so 1 stands for ByHost alone. The 499 five-byte
    // keys of the primary index are more than the 453 that fill a 4096-byte leaf, which is why the
    // tree has 2 levels.
    for (const char* Expected : {"\"index_header\": {", "\"NextEndingPage\":", "\"IndexCount\": 1,", "\"indexes\": [",
                                 "\"IndexName\": \"ByHost\",", "\"KeySize\": 5,", "\"Levels\": 2,", "\"Keys\": 499",
                                 "\"IndexName\": \"Sys Text\","})
        EXPECT_NE(Inspect.Out.find(Expected), std::string::npos) << Expected << "\n"
                                                                 << Inspect.Out;
    // The log table has no BLOB field, so no such section may appear; the BLOB test below expects
    // one.
    EXPECT_EQ(Inspect.Out.find("blob_header"), std::string::npos);
}

TEST_F(ToolsTest, EachDamageIsReportedWithExitStatus1)
{
    for (const TDamage& Damage : TableDamages()) {
        // gtest calls SetUp once per test; calling it again here gives each damage a fresh table,
        // so that findings of one damage cannot pass for those of the next.
        SetUp();
        Damage.Apply(*this);
        const TRun Result = Check();
        EXPECT_EQ(Result.Status, 1) << Damage.Name << "\n"
                                    << Result.Out.substr(0, 2000);
        // Status 1 alone would also come from some other finding, so the text that belongs to this
        // damage is looked for.
        EXPECT_NE(Result.Out.find(Damage.Expected), std::string::npos) << Damage.Name << "\n"
                                                                       << Result.Out.substr(0, 2000);
    }
}

TEST_F(ToolsTest, UnopenableTableExitsWith2)
{
    // Status 2 means the check could not run on a table, as opposed to 1 for a table with
    // findings: here files that do not exist, no table name, and a data file that is refused once
    // byte 8 is changed.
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
    // The data file is opened first and closed last, because the index file is tied to it and the
    // BLOB file takes its block size from it.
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
        EXPECT_NE(Inspect.Out.find(Expected), std::string::npos) << Expected << "\n"
                                                                 << Inspect.Out;
    const TRun Clean = RunTool(CAIRN_CHECK_PATH, Other);
    EXPECT_EQ(Clean.Status, 0) << Clean.Out.substr(0, 2000);
    // The table still defines the Picture field, so the lost file is a finding with status 1, not
    // a table that cannot be opened.
    std::remove((Other + ".blb").c_str());
    const TRun Missing = RunTool(CAIRN_CHECK_PATH, Other);
    EXPECT_EQ(Missing.Status, 1);
    EXPECT_NE(Missing.Out.find("BLOB file"), std::string::npos) << Missing.Out;
}

}  // namespace
}  // namespace cairn::testing

#endif
