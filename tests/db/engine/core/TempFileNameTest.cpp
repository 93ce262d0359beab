/*
 * Checks how temporary file names are picked: folder, up to five digits of the thread number, a
 * counter from 0 and the extension, skipping names in use. The fixture gives each test an empty
 * folder and removes it afterwards. Prefix rebuilds the fixed part of the name, so it has to run
 * on the thread that asks the engine.
 */
#include "db/engine/core/DataEngine.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace cairn {
namespace {

namespace fs = std::filesystem;

class TempFileName : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        FFolder = fs::temp_directory_path() / ("cairn-core-" + std::to_string(getpid()) + "-" + test->name());
        // A killed run with the same process number may have left files here, which would push the
        // counter up.
        fs::remove_all(FFolder);
        fs::create_directories(FFolder);
    }
    void TearDown() override { fs::remove_all(FFolder); }

    std::string Prefix() const
    {
        // substr keeps all of a shorter number: 1234567 gives 12345, 42 stays 42.
        return FFolder.string() + "/" + std::to_string(harrowmark::platform::CurrentThreadNumber()).substr(0, 5);
    }

    fs::path FFolder;
    TDataEngine FEngine;
};

TEST_F(TempFileName, CountsUpPastNamesThatExist)
{
    const std::string first = FEngine.GetTempFileName(FFolder.string(), ".tmp");
    EXPECT_EQ(first, Prefix() + "0.tmp");
    EXPECT_EQ(FEngine.GetTempFileName(FFolder.string(), ".tmp"), first);  // nothing made yet

    std::ofstream(first).put('x');
    fs::create_directory(Prefix() + "1.tmp");                     // any kind of entry counts
    fs::create_symlink(FFolder / "missing", Prefix() + "2.tmp");  // a dangling link too
    EXPECT_EQ(FEngine.GetTempFileName(FFolder.string() + "/", ".tmp"), Prefix() + "3.tmp");
    // Back to 0, since no .dat entry exists: the count reached for .tmp is not carried over.
    EXPECT_EQ(FEngine.GetTempFileName(FFolder.string(), ".dat"), Prefix() + "0.dat");
}

TEST_F(TempFileName, AskTheGivenExistenceTest)
{
    // No such files are made, so only the passed function can push the count to 2.
    std::set<std::string> taken = {Prefix() + "0.idx", Prefix() + "1.idx"};
    const auto exists = [&](const std::string& name) { return taken.contains(name); };
    EXPECT_EQ(FEngine.GetTempFileName(FFolder.string(), ".idx", exists), Prefix() + "2.idx");
}

TEST_F(TempFileName, EmptyFolderMeansTheCurrentOne)
{
    const std::string name = FEngine.GetTempFileName("", ".tmp", [](const std::string&) { return false; });
    EXPECT_EQ(name, std::to_string(harrowmark::platform::CurrentThreadNumber()).substr(0, 5) + "0.tmp");
}

}  // namespace
}  // namespace cairn
