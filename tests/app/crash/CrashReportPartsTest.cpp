// The parts a crash report is made of.

#include "app/crash/CrashReport.h"
#include "app/crash/StackTrace.h"
#include "app/crash/SymbolName.h"
#include "app/crash/UtcTime.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace harrowmark::app::test {
namespace {

// These tests feed fixed input to the time formatter, the name demangler, the trace of the last
// throw and the report text, and compare the results as strings. They share no state.
TEST(UtcTime, FormatsDatesAcrossLeapDaysCenturiesAndEras)
{
    // 2100 divides by 100 but not by 400, so it has no 29 February and the second after 4107542399
    // is 1 March. For -1 the day must round down, not towards zero.
    const struct {
        long long Seconds;
        const char* Text;
    } Cases[] = {
        {0, "1970-01-01 00:00:00 UTC"},
        {951782400, "2000-02-29 00:00:00 UTC"},
        {4107542399, "2100-02-28 23:59:59 UTC"},
        {4107542400, "2100-03-01 00:00:00 UTC"},
        {-1, "1969-12-31 23:59:59 UTC"},
        {253402300799, "9999-12-31 23:59:59 UTC"},
    };
    for (const auto& Case : Cases) {
        char Text[UtcTimeTextSize];
        FormatUtcTime(Case.Seconds, Text);
        EXPECT_STREQ(Text, Case.Text) << Case.Seconds;
    }
}

TEST(SymbolName, DemanglesTheNamesInATraceAndLeavesTheRest)
{
    EXPECT_EQ(DemangleNamesIn("#0   0x00000000000000a1 _ZN3foo3barEv+0x1c\n#1   0x0 main+0x2\n#2   0x0 ??\n"),
              "#0   0x00000000000000a1 foo::bar()+0x1c\n#1   0x0 main+0x2\n#2   0x0 ??\n");
    // A _Z inside a word, and a _Z word that is no mangled name, come back unchanged.
    EXPECT_EQ(DemangleNamesIn("a_Zb _Znot-a-name+0x1"), "a_Zb _Znot-a-name+0x1");
}

// Kept out of line so that it has a frame of its own for the trace to name.
[[gnu::noinline]] void ThrowFromHere()
{
    throw std::runtime_error("thrown");
}

TEST(StackTrace, TheTraceOfAThrowStartsAtTheThrower)
{
    try {
        ThrowFromHere();
    } catch (const std::exception&) {
        const std::string Trace = TraceOfLastThrow().Text();
        ASSERT_EQ(Trace.rfind("#0   0x", 0), 0u) << Trace;
        EXPECT_NE(Trace.substr(0, Trace.find('\n')).find("ThrowFromHere()"), std::string::npos) << Trace;
    }
    // The line break in the message becomes a space, which keeps the error on one line.
    const std::string Report = CrashReportText("two\nlines", "", 0);
    EXPECT_EQ(Report.substr(Report.find("Time:")), "Time: 1970-01-01 00:00:00 UTC\n" + OperatingSystemLine() +
                                                       "Error: two lines\n\nStack trace:\n(not available)\n");
}

}  // namespace
}  // namespace harrowmark::app::test
