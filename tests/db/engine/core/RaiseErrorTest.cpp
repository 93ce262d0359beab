/*
 * Checks how TDataEngine turns a code and a set of names into an ECairnEngineError. Pending OS and
 * socket error numbers are set first, then the raise moves them into the exception and the
 * engine's last error record and clears them. GetErrorString later formats any code from that
 * record, so its result depends on the raise before it. The remaining tests map exceptions back to
 * codes and raise from several threads at once.
 */
#include "db/engine/core/DataEngine.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace cairn {
namespace {

ECairnEngineError Raise(TDataEngine& Engine, std::uint16_t Code, const TErrorNames& Names = {})
{
    try {
        Engine.RaiseError(Code, Names);
    } catch (const ECairnEngineError& error) {
        // Returned as a copy, so a test can still inspect this error after a later raise has
        // overwritten the engine's last record.
        return error;
    }
    // ADD_FAILURE is used because the fatal gtest assertions return without a value and so cannot
    // appear in a non-void function; the return below only satisfies the signature.
    ADD_FAILURE() << "RaiseError returned";
    return ECairnEngineError(CAIRN_NONE, {});
}

TEST(RaiseError, StoresTheRecordAndTakesThePendingOSErrorOnce)
{
    TDataEngine engine;
    // The second argument is the raw system number, which the message shows as 5 in place of the
    // mapped code 11047.
    engine.SetOSErrorNumber(CAIRN_OSUNKNOWN, 5);
    engine.SetSocketErrorNumber(10060);
    EXPECT_EQ(engine.OSErrorNumber(), CAIRN_OSUNKNOWN);

    const ECairnEngineError first = Raise(engine, CAIRN_OSUNKNOWN, {.TableName = "/db/log.dat"});
    EXPECT_STREQ(first.what(),
                 "Cairn Engine Error # 11047 An unknown operating system error 5 occurred with the "
                 "table or backup file '/db/log.dat'");
    EXPECT_EQ(first.OSErrorCode(), CAIRN_OSUNKNOWN);
    EXPECT_EQ(first.SystemErrorCode(), 5);
    EXPECT_EQ(first.SocketErrorCode(), 10060);
    EXPECT_EQ(engine.OSErrorNumber(), 0);
    EXPECT_EQ(engine.SocketErrorNumber(), 0);

    // The next error starts from a cleared record: no names, no OS numbers left over.
    const ECairnEngineError second = Raise(engine, CAIRN_COMPRESS);
    EXPECT_STREQ(second.what(), "Cairn Engine Error # 15001 Error compressing data");
    EXPECT_EQ(second.OSErrorCode(), 0);
    EXPECT_EQ(engine.LastError().ErrorCode, CAIRN_COMPRESS);
    EXPECT_EQ(engine.LastError().Names.TableName, "");
}

TEST(RaiseError, MappedCodeIsShownWhenTheErrnoIsUnknown)
{
    TDataEngine engine;
    engine.SetOSErrorNumber(CAIRN_OSUNKNOWN);
    EXPECT_STREQ(Raise(engine, CAIRN_OSUNKNOWN, {.TableName = "t"}).what(),
                 "Cairn Engine Error # 11047 An unknown operating system error 11047 occurred with the "
                 "table or backup file 't'");
}

TEST(RaiseError, GetErrorStringFillsAnyCodeFromTheLastRecord)
{
    TDataEngine engine;
    Raise(engine, CAIRN_SQLPARSE, {.Message = "Expected )", .Line = 2, .Column = 7});
    EXPECT_EQ(engine.GetErrorString(CAIRN_SQLPARSE), "SQL parsing error - Expected ) at line 2, column 7");
    // The same record serves a different code: this text has no place for line and column, so only
    // the message is filled in.
    EXPECT_EQ(engine.GetErrorString(CAIRN_SQLEXEC), "SQL execution error - Expected )");
    EXPECT_EQ(engine.GetErrorString(2), "An unknown error occurred");

    Raise(engine, CAIRN_SQLEXEC, {.Message = std::string(400, 'm')});
    // The limit applies to the finished text, not just the message: 400 characters go in and 254
    // come out.
    EXPECT_EQ(engine.GetErrorString(CAIRN_SQLEXEC).size(), 254u);
}

TEST(RaiseError, ConvertExceptionToCode)
{
    TDataEngine engine;
    const ECairnEngineError error = Raise(engine, CAIRN_TABLEFULL, {.TableName = "t"});
    EXPECT_EQ(TDataEngine::ConvertExceptionToCode(error), CAIRN_TABLEFULL);
    EXPECT_EQ(TDataEngine::ConvertExceptionToCode(std::runtime_error("x")), CAIRN_OSUNKNOWN);
    EXPECT_EQ(TDataEngine::ConvertExceptionToCode(std::make_exception_ptr(error)), CAIRN_TABLEFULL);
    EXPECT_EQ(TDataEngine::ConvertExceptionToCode(std::make_exception_ptr(42)), CAIRN_OSUNKNOWN);
    // A null exception_ptr must be caught before any rethrow, because std::rethrow_exception
    // requires a non-null pointer.
    EXPECT_EQ(TDataEngine::ConvertExceptionToCode(std::exception_ptr{}), CAIRN_OSUNKNOWN);
}

// Each exception's text must belong to its own code and names, even while
// other threads raise errors on the same engine.
TEST(RaiseError, ConcurrentRaisesKeepTheirOwnTexts)
{
    TDataEngine engine;
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t) {
        // The loop variable t is captured by value since it changes while threads start; the
        // engine and the counter are shared by reference and outlive the threads because of the
        // joins below.
        threads.emplace_back([&, t] {
            const std::string table = "table" + std::to_string(t);
            for (int i = 0; i < 500; ++i) {
                try {
                    engine.RaiseError(CAIRN_TABLEOPEN, {.TableName = table});
                } catch (const ECairnEngineError& error) {
                    if (std::string(error.what()) != "Cairn Engine Error # 10031 The table '" + table + "' is already in use")
                        ++mismatches;
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace cairn
