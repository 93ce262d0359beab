// cairn-inspect on tables written by the data layer.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "LogTable.h"
#include "LogTableFile.h"
#include "db/engine/core/DataEngine.h"
#include "db/engine/data/DataFile.h"
#include "db/engine/data/FieldValidation.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/file/FileTestSupport.h"

#ifdef CAIRN_INSPECT_PATH

namespace cairn {
namespace {

// Runs the inspect tool as a separate process on tables written through the data layer and
// searches its printed output. The fixture creates a table, inserts and frees rows, then flushes
// and closes the file, which must happen before the tool opens it from disk. RunInspect returns
// the exit status with the combined output in a TRun, whose Status stays -1 if the process cannot
// be started. The clocks are fixed so that printed times can be compared exactly.
struct TRun {
    int Status = -1;
    std::string Out;
};

// Runs the tool with its standard error folded into the output.
TRun RunInspect(const std::string& arguments)
{
    TRun run;
    // The string goes through the shell as it stands, so callers must quote arguments that contain
    // spaces.
    const std::string command = std::string(CAIRN_INSPECT_PATH) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> chunk{};
    while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe)) run.Out.append(chunk.data(), n);
    // Output is read to its end first, so the tool cannot block on a full pipe while pclose waits
    // for it. A tool ended by a signal has no exit code and is reported as -1.
    const int status = pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class InspectToolTest : public ::testing::Test {
protected:
    // The log table and two more fields, with rows 1 to 3, slot 2 then freed.
    void CreateTable(const char* password = nullptr)
    {
        std::vector<TFieldDefinition> fields = test::LogTableFields();
        fields.push_back(test::MakeField(7, "Flag", TypeBoolean));
        fields.push_back(test::MakeField(8, "Raw", TypeBytes, 0, 2));
        const std::string path = Folder.File("harrowmark.dat");
        test::CreateTableFile(Engine, Table, path, fields, password, 41297.5, "log \"table\"");
        TDataFile file(Engine, &Table);
        file.SetFileName(path);
        file.SetNowSource([] { return 41297.5; });
        // The password has to be known before the file is opened, since opening an enciphered
        // table needs it.
        if (password) file.AddPassword(password);
        file.OpenFile();
        // Built after OpenFile, because the definitions and record length come from the opened
        // file.
        TRecordFormat format(Engine, "harrowmark", file.FieldDefinitions(), file.RecordLength(), 0);
        // The format has a clock of its own, which supplies the CURRENT_TIMESTAMP default of each
        // row.
        format.SetNowSource([] { return 41297.5; });
        for (int i = 1; i <= 3; ++i) {
            test::InsertRow(file, format, [&](std::vector<std::uint8_t>& row) {
                // The boolean is two bytes with the low byte first, so {1, 0} is true. The raw
                // bytes are expected in the output as "ab01".
                const std::uint8_t flag[2] = {1, 0}, raw[2] = {0xAB, 0x01};
                format.PutField(3, row, test::Bytes("caf\xE9"));
                format.PutField(7, row, flag);
                format.PutField(8, row, raw);
            });
        }
        TBufferRef second;
        // A failed ASSERT here leaves this method but not the test that called it.
        ASSERT_TRUE(file.ReadRecordSlot(nullptr, 2, TBufferedFile::DirectionNone, second));
        file.FreeRecordSlot(second.As<TRecord>());
        // The row count is kept by the caller, as in InsertRow, so three inserts and one freed
        // slot leave 2.
        file.DecRecordCount();
        // The buffer reference is given up before the file is flushed and closed.
        second.Release();
        file.FlushBuffers();
        file.WriteHeader(false);
        file.CloseFile();
    }

    testing::TTempFolder Folder;
    TDataEngine Engine;
    testing::TTestTable Table;
};

TEST_F(InspectToolTest, PrintsHeaderFieldsAndRecords)
{
    CreateTable();
    // The name is passed without its extension here and with .dat further down; the tool must
    // accept both.
    const TRun run = RunInspect(Folder.File("harrowmark"));
    ASSERT_EQ(run.Status, 0) << run.Out;
    const std::string& out = run.Out;
    // The values follow from CreateTable. Slot 2 heads the free chain and the next new slot is 4.
    // Flag starts at 98 and Raw at 98 + 1 + 2 = 101, so the record ends at 101 + 1 + 2 = 104. The
    // Latin-1 byte \xE9 must come out as the UTF-8 pair C3 A9, and the address, which was not set,
    // as null.
    for (const char* expected : {
             "\"data_header\": {",
             "\"UpdateStamp\": 2,",
             "\"RecordCount\": 2,",
             "\"NextFreeRecord\": 2,",
             "\"NextEndingRecord\": 4,",
             "\"RecordLength\": 104,",
             "\"LastUpdated\": \"2013-01-23 12:00:00.000\",",
             "\"Description\": \"log \\\"table\\\"\",",
             "\"Encrypted\": false,",
             "\"IsDirty\": true,",
             "\"Digest\": \"00000000000000000000000000000000\",",
             "\"fields\": [",
             "\"FieldName\": \"Timestamp\",",
             "\"Default\": \"CURRENT_TIMESTAMP\",",
             "\"Offset\": 93,",
             "\"records\": [",
             "\"slot\": 2,",
             "\"status\": 1,",
             "\"RecordID\": 3,",
             "\"Id\": 3,",
             "\"Timestamp\": \"2013-01-23 12:00:00.000\",",
             "\"Host\": \"caf\xC3\xA9\",",
             "\"FromIpAddress\": null,",
             "\"Flag\": true,",
             "\"Raw\": \"ab01\"",
         }) {
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n"
                                                         << out;
    }
    const std::string signature = "\"FileSignature\": \"";
    EXPECT_NE(out.find(signature), std::string::npos);

    const TRun brief = RunInspect("--no-records " + Folder.File("harrowmark.dat"));
    ASSERT_EQ(brief.Status, 0) << brief.Out;
    EXPECT_EQ(brief.Out.find("\"records\""), std::string::npos);
    EXPECT_NE(brief.Out.find("\"fields\""), std::string::npos);
}

TEST_F(InspectToolTest, ReadsEncipheredTablesAndNeverWrites)
{
    CreateTable("s3cret");
    // Taken before both runs, so the final comparison covers the refused attempt as well as the
    // successful one.
    const std::vector<std::uint8_t> before = testing::ReadWholeFile(Folder.File("harrowmark.dat"));
    const TRun refused = RunInspect(Folder.File("harrowmark"));
    EXPECT_EQ(refused.Status, 1);
    // The whole output is compared, so the refused run may print nothing from the table.
    EXPECT_EQ(refused.Out,
              "Cairn Engine Error # 10498 Insufficient rights to the table 'harrowmark', a password is required\n");
    const TRun run = RunInspect("--password s3cret " + Folder.File("harrowmark"));
    ASSERT_EQ(run.Status, 0) << run.Out;
    EXPECT_NE(run.Out.find("\"Encrypted\": true,"), std::string::npos);
    EXPECT_NE(run.Out.find("\"Host\": \"caf\xC3\xA9\","), std::string::npos);
    // The password must not be echoed in the output.
    EXPECT_EQ(run.Out.find("s3cret"), std::string::npos);
    EXPECT_EQ(testing::ReadWholeFile(Folder.File("harrowmark.dat")), before);
}

TEST_F(InspectToolTest, PasswordTypedInUtf8OpensATableKeyedInLatin1)
{
    CreateTable("pa ss\xE9");
    // The table is keyed with the single byte \xE9, while the command line carries the same letter
    // as C3 A9, so the tool has to convert it before use. The single quotes keep the space inside
    // one argument.
    const TRun run = RunInspect("--no-records --password 'pa ss\xC3\xA9' " + Folder.File("harrowmark"));
    EXPECT_EQ(run.Status, 0) << run.Out;
    EXPECT_NE(run.Out.find("\"Encrypted\": true,"), std::string::npos) << run.Out;
}

TEST_F(InspectToolTest, ErrorsAndVersion)
{
    const TRun missing = RunInspect(Folder.File("nothing"));
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Out.find("Cairn Engine Error # 11010"), std::string::npos) << missing.Out;
    // A file of 100 zero bytes exists but cannot be opened as a table, which gives a different
    // code from the missing file.
    testing::WriteWholeFile(Folder.File("short.dat"), std::vector<std::uint8_t>(100, 0));
    const TRun truncated = RunInspect(Folder.File("short"));
    EXPECT_EQ(truncated.Status, 1);
    EXPECT_NE(truncated.Out.find("Cairn Engine Error # 9217"), std::string::npos) << truncated.Out;
    // Wrong usage exits with 2, which sets it apart from the engine errors above that exit with 1.
    EXPECT_EQ(RunInspect("").Status, 2);
    EXPECT_EQ(RunInspect("--bogus x").Status, 2);

    const TRun version = RunInspect("--version");
    ASSERT_EQ(version.Status, 0);
    // Both lines must appear whole and in this order, after at least one earlier line. A change to
    // either value has to be made here too.
    EXPECT_NE(version.Out.find("\n6\nfe1b892c7efbf176b1ef072eb969bbae\n"), std::string::npos) << version.Out;
}

}  // namespace
}  // namespace cairn

#endif
