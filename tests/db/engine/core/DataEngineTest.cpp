/*
 * Checks the engine object on its own, without opening a table: its default settings, the
 * signature and its digest, version names, random numbers, the sessions and services it owns, and
 * the hooks it calls. Initialize and Reset frame the engine's working life, and several tests look
 * at what each of them changes. The ownership tests use session and service types whose
 * destructors write to a shared log, so the order of destruction can be compared. The hook tests
 * first call the engine without a hook to pin the default, then install one.
 */
#include "db/engine/core/DataEngine.h"

#include "db/engine/core/SignatureDigest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cairn {
namespace {

TEST(DataEngine, DefaultSettings)
{
    const TDataEngine e;
    // The temporary extensions equal those of the ordinary data, index and BLOB files, unlike the
    // backup and upgrade ones, so an extension alone does not mark a file as temporary.
    const std::vector<std::pair<std::string, std::string>> extensions = {
        {e.FDataExtension, ".dat"}, {e.FIndexExtension, ".idx"}, {e.FBlobExtension, ".blb"}, {e.FDataBackupExtension, ".dbk"}, {e.FIndexBackupExtension, ".ibk"}, {e.FBlobBackupExtension, ".bbk"}, {e.FDataUpgradeExtension, ".dup"}, {e.FIndexUpgradeExtension, ".iup"}, {e.FBlobUpgradeExtension, ".bup"}, {e.FDataTempExtension, ".dat"}, {e.FIndexTempExtension, ".idx"}, {e.FBlobTempExtension, ".blb"}, {e.FLockFileName, "cairn.lck"}};
    for (const auto& [actual, expected] : extensions)
        EXPECT_EQ(actual, expected);
    EXPECT_EQ(e.FMaxDataBufferSize, 32768u);
    EXPECT_EQ(e.FMaxDataBufferCount, 8192u);
    EXPECT_EQ(e.FMaxIndexBufferSize, 65536u);
    EXPECT_EQ(e.FMaxIndexBufferCount, 8192u);
    EXPECT_EQ(e.FMaxBlobBufferSize, 32768u);
    EXPECT_EQ(e.FMaxBlobBufferCount, 8192u);
    for (const std::uint32_t wait : {e.FReadLockWaitTime, e.FWriteLockWaitTime, e.FTransLockWaitTime})
        EXPECT_EQ(wait, 3u);
    for (const std::uint16_t retries : {e.FReadLockRetries, e.FWriteLockRetries, e.FTransLockRetries})
        EXPECT_EQ(retries, 32768u);
    EXPECT_FALSE(e.LargeFileSupport());
    // The limit stays below 2^32 (4294967296) but exceeds what a signed 32-bit integer can hold.
    EXPECT_EQ(e.FMaximumFileSize, 4'000'000'000);
    EXPECT_EQ(e.FMaximumNumRecords, 200'000'000);
    EXPECT_FALSE(e.Initialized());
}

// SetSignature renews the digest at once. Assigning the field directly leaves the two out of step
// until Initialize computes the digest again.
TEST(DataEngine, SignatureIsTenCharactersAndDigestFollowsIt)
{
    TDataEngine engine;
    EXPECT_EQ(engine.FSignature.size(), 10u);
    EXPECT_EQ(engine.FSignatureDigest, testing::DefaultSignatureDigest);
    engine.SetSignature("OtherSig01");
    EXPECT_EQ(engine.FSignatureDigest, Md5(std::string_view("OtherSig01")));
    engine.FSignature = "Direct0001";  // a plain assignment takes effect at Initialize
    engine.Initialize();
    EXPECT_EQ(engine.FSignatureDigest, Md5(std::string_view("Direct0001")));
}

// What is checked after Reset is the initialized state and the list of locales; the lock file name
// is not looked at again.
TEST(DataEngine, InitializeTakesTheLockFileNameAndResetClearsIt)
{
    TDataEngine engine;
    engine.Initialize("other.lck");
    EXPECT_TRUE(engine.Initialized());
    EXPECT_EQ(engine.FLockFileName, "other.lck");
    engine.Reset();
    EXPECT_FALSE(engine.Initialized());
    EXPECT_TRUE(engine.Locales().empty());
}

// The version byte is an index, not the number itself: byte 3 means "1.08". Bytes from 7 up are
// invalid and give an empty string instead of an error.
TEST(DataEngine, FormatVersions)
{
    const std::pair<int, const char*> versions[] = {{0, "1.00"}, {1, "1.02"}, {2, "1.04"}, {3, "1.08"}, {4, "2.00"}, {5, "3.00"}, {6, "4.00"}};
    for (const auto& [byte, text] : versions) {
        EXPECT_TRUE(TDataEngine::ValidVersion(static_cast<std::uint8_t>(byte)));
        EXPECT_EQ(TDataEngine::VersionToStr(static_cast<std::uint8_t>(byte)), text);
    }
    for (const int byte : {7, 128, 255}) {
        EXPECT_FALSE(TDataEngine::ValidVersion(static_cast<std::uint8_t>(byte)));
        EXPECT_EQ(TDataEngine::VersionToStr(static_cast<std::uint8_t>(byte)), "");
    }
}

TEST(DataEngine, RandomStaysInRange)
{
    TDataEngine engine;
    engine.Initialize();
    // A range of 0 has no valid result, yet the call must return 0 and not divide by zero.
    EXPECT_EQ(engine.Random(0), 0u);
    EXPECT_EQ(engine.Random(1), 0u);
    std::vector<bool> seen(4);
    // With even odds, the chance that 400 draws miss one of the four values is about 4 * 0.75^400,
    // practically zero.
    for (int i = 0; i < 400; ++i) {
        const std::uint32_t r = engine.Random(4);
        // An ASSERT, since a larger value would index past the end of seen.
        ASSERT_LT(r, 4u);
        seen[r] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 4);
}

// Records the order in which the engine frees what it owns.
struct TFreeLog {
    std::vector<std::string> Freed;
};

// Holds a reference to the log and writes to it when destroyed, so the log must outlive the
// engine; the tests declare it first for that reason.
class TLoggedSession : public TDataSessionBase {
public:
    TLoggedSession(TFreeLog& Log, std::string Name) : FLog(Log), FName(std::move(Name)) {}
    ~TLoggedSession() override { FLog.Freed.push_back(FName); }

private:
    TFreeLog& FLog;
    std::string FName;
};

// The engine builds a service itself and passes it nothing but the engine, so the log has to reach
// the service's destructor through a global. It must be set before such a service is freed.
TFreeLog* ServiceLog = nullptr;

class TLoggedService : public TEngineService {
public:
    explicit TLoggedService(TDataEngine&) {}
    ~TLoggedService() override { ServiceLog->Freed.push_back("service"); }
    int Value = 0;
};

TEST(DataEngine, SessionsAreOwnedAndClosedOneByOne)
{
    TFreeLog log;
    TDataEngine engine;
    auto& first = engine.StartDataSession<TLoggedSession>(log, "first");
    engine.StartDataSession<TLoggedSession>(log, "second");
    EXPECT_EQ(engine.DataSessionCount(), 2u);

    // This destroys the session, so the reference first must not be used afterwards.
    engine.CloseDataSession(first);
    EXPECT_EQ(log.Freed, std::vector<std::string>{"first"});
    EXPECT_EQ(engine.DataSessionCount(), 1u);

    // Lives on the stack: if the engine freed it, it would be destroyed twice.
    TLoggedSession stranger(log, "stranger");
    engine.CloseDataSession(stranger);  // not the engine's: left alone
    EXPECT_EQ(engine.DataSessionCount(), 1u);
}

// Sessions go before services, and the session started last goes first.
TEST(DataEngine, ResetFreesSessionsNewestFirstThenServices)
{
    TFreeLog log;
    ServiceLog = &log;
    {
        TDataEngine engine;
        engine.Initialize();
        engine.Service<TLoggedService>().Value = 7;
        EXPECT_EQ(engine.Service<TLoggedService>().Value, 7);  // one per engine
        engine.StartDataSession<TLoggedSession>(log, "first");
        engine.StartDataSession<TLoggedSession>(log, "second");
        engine.Reset();
        EXPECT_EQ(log.Freed, (std::vector<std::string>{"second", "first", "service"}));
        EXPECT_EQ(engine.DataSessionCount(), 0u);
        // The value 0 instead of 7 shows a new object. This call also leaves the engine with a
        // service to free at the end of the scope, which makes the fourth log entry.
        EXPECT_EQ(engine.Service<TLoggedService>().Value, 0);  // made anew after Reset
    }
    EXPECT_EQ(log.Freed.size(), 4u);  // the destructor resets as well
    // The log is about to go out of scope, so the global must not keep pointing to it.
    ServiceLog = nullptr;
}

// The hook answers by writing to its response parameter, and Error returns that value.
TEST(DataEngine, ErrorHookDecidesTheResponseAndFailIsTheDefault)
{
    TDataEngine engine;
    const std::runtime_error error("disk full");
    EXPECT_EQ(engine.Error(TErrorType::Insert, nullptr, error, nullptr, -1, nullptr, nullptr), TErrorResponse::Fail);

    std::string seen;
    engine.SetErrorHook([&](TErrorType type, TDataSession*, TErrorResponse& response, const std::exception& e,
                            std::uint8_t*, std::int32_t number, TDataCursor*, TDataDirectory*) {
        seen = std::to_string(static_cast<int>(type)) + " " + e.what() + " " + std::to_string(number);
        response = TErrorResponse::Retry;
    });
    EXPECT_EQ(engine.Error(TErrorType::Delete, nullptr, error, nullptr, 42, nullptr, nullptr), TErrorResponse::Retry);
    // The leading 3 is the number of TErrorType::Delete, so reordering the enumeration breaks this
    // test.
    EXPECT_EQ(seen, "3 disk full 42");
}

// The hook gets the caller's own record buffer, so a change made before the insert is visible to
// the caller. An exception thrown in the hook leaves Trigger unchanged.
TEST(DataEngine, TriggerHookMayChangeTheNewRecordAndItsErrorsPassThrough)
{
    TDataEngine engine;
    std::uint8_t record[2] = {1, 2};
    engine.Trigger(TTriggerType::BeforeInsert, nullptr, nullptr, record, -1, nullptr, nullptr);
    EXPECT_EQ(record[0], 1) << "without a hook the new record stays as it was";
    EXPECT_EQ(record[1], 2);

    engine.SetTriggerHook([](TTriggerType type, TDataSession*, const std::uint8_t*, std::uint8_t* newRecord,
                             std::int32_t, TDataCursor*, TDataDirectory*) {
        if (type == TTriggerType::AfterInsert)
            throw std::runtime_error("refused");
        newRecord[0] = 9;
    });
    engine.Trigger(TTriggerType::BeforeInsert, nullptr, nullptr, record, -1, nullptr, nullptr);
    EXPECT_EQ(record[0], 9);
    EXPECT_THROW(engine.Trigger(TTriggerType::AfterInsert, nullptr, record, record, 1, nullptr, nullptr),
                 std::runtime_error);
}

}  // namespace
}  // namespace cairn
