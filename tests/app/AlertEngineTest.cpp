// The alert rule engine, as tables of outcome sequences and the events they
// must give, on a clock the test moves by hand.

#include "app/core/AlertEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harrowmark::app {
namespace {

// Time moves when a test adds to Ms or when Sleep is called, which returns at once. Both readings
// come from Ms, so they agree: the starting value is tick 1000000 and 1000000000000 ns.
class TManualClock final : public platform::TClock {
public:
    std::int64_t Ms = 1000000;
    std::uint32_t TickCount() override { return static_cast<std::uint32_t>(Ms); }
    void Sleep(std::uint32_t Milliseconds) override { Ms += Milliseconds; }
    std::int64_t MonotonicNs() override { return Ms * 1000000; }
};

constexpr double Lost = -1;  // an outcome without a reply, in the tables below

// "+W" raised to warning, "+C" raised to critical, "-W" lowered to warning,
// "=C" told again, "ok" cleared; each with the outcome's index, e.g. "3+W".
std::string Code(const TAlertEvent& E, std::size_t Index)
{
    const char Level = E.Level == TAlertLevel::Critical ? 'C' : 'W';
    switch (E.Change) {
    case TAlertChange::Raised: return std::to_string(Index) + "+" + Level;
    case TAlertChange::Lowered: return std::to_string(Index) + "-" + Level;
    case TAlertChange::Renotified: return std::to_string(Index) + "=" + Level;
    case TAlertChange::Cleared: return std::to_string(Index) + "ok";
    case TAlertChange::Test: return "test";
    }
    return "?";
}

// Feeds outcomes (round trips in ms, or Lost), StepMs apart; returns the codes.
std::vector<std::string> Feed(TAlertEngine& Engine, TManualClock& TClock, const std::vector<double>& Times,
                              std::int64_t StepMs = 1000)
{
    std::vector<std::string> Codes;
    for (std::size_t I = 0; I < Times.size(); ++I) {
        // The clock moves before the outcome is given, so the first outcome already lies StepMs
        // after the current time.
        TClock.Ms += StepMs;
        // A lost outcome is passed with a round trip of 0, so the -1 marker never reaches the
        // engine. One outcome can give several events, which then share an index, as in "2ok" and
        // "2+W".
        for (const TAlertEvent& E : Engine.Outcome({Times[I] != Lost, Times[I] == Lost ? 0 : Times[I]}))
            Codes.push_back(Code(E, I));
    }
    return Codes;
}

TAlertRule Rule(const std::string& Text)
{
    return ParseAlertRule(Text);
}

// One rule fed a sequence of outcomes, and the events it must give.
struct TSequenceCase {
    const char* Name;
    const char* Rule;
    std::vector<double> Times;
    std::vector<std::string> Events;
};

// Each case gets its own clock and engine, so no level, hold or window carries over from the case
// before.
void ExpectEvents(const std::vector<TSequenceCase>& Cases)
{
    for (const TSequenceCase& C : Cases) {
        // Names the case in a failure message; without it the shared EXPECT_EQ below would not
        // tell which row failed.
        SCOPED_TRACE(std::string(C.Name) + ": " + C.Rule);
        TManualClock TClock;
        TAlertEngine Engine(TClock, {Rule(C.Rule)});
        EXPECT_EQ(Feed(Engine, TClock, C.Times), C.Events);
    }
}

// A level moves up after raise= outcomes in a row at or above its threshold, and down after clear=
// outcomes in a row below it. An outcome on the other side starts the count again.
TEST(AlertEngine, HoldsKeepAValueThatWandersAcrossAThresholdFromMovingTheLevel)
{
    // In the easing case, 250 raises critical at 0. Outcomes 1 to 3 (150, 10, 10) are all below
    // critical, which meets clear=3, but 150 is still at warning, so the level drops just to
    // warning. Outcomes 2 to 4 are all below warning and clear it at 4. In the own hold case,
    // outcomes 0 to 2 reach warning, but critical is first reached at 2 and so is raised at 4.
    ExpectEvents({
        {"below every threshold", "rtt warn=100 crit=200 raise=2 clear=2", {10, 99, 50, 99.999}, {}},
        {"flapping across warning never raises", "rtt warn=100 crit=200 raise=2 clear=2", {150, 10, 150, 10, 150, 10, 150}, {}},
        {"the threshold itself is at the level", "rtt warn=100 raise=2", {100, 100}, {"1+W"}},
        {"raised once, flapping after it keeps it", "rtt warn=100 crit=200 raise=2 clear=3", {150, 150, 10, 150, 10, 10, 150, 10}, {"1+W"}},
        {"cleared once after the clear hold", "rtt warn=100 crit=200 raise=2 clear=3", {150, 150, 10, 10, 10, 10}, {"1+W", "4ok"}},
        {"raise and clear holds are separate", "rtt warn=100 raise=1 clear=4", {150, 10, 10, 10, 150, 10, 10, 10, 10}, {"0+W", "8ok"}},
        {"warning, critical, warning, clear", "rtt warn=100 crit=200 raise=2 clear=2", {150, 150, 250, 250, 250, 150, 150, 10, 10}, {"1+W", "3+C", "6-W", "8ok"}},
        {"a sudden outage goes straight to critical", "rtt warn=100 crit=200 raise=3 clear=1", {300, 300, 300, 10}, {"2+C", "3ok"}},
        {"critical needs its own hold above warning", "rtt warn=100 crit=200 raise=3 clear=1", {150, 150, 300, 300, 300}, {"2+W", "4+C"}},
        {"critical to below warning clears in one step", "rtt warn=100 crit=200 raise=1 clear=2", {250, 10, 10}, {"0+C", "2ok"}},
        {"critical easing through warning", "rtt warn=100 crit=200 raise=1 clear=3", {250, 150, 10, 10, 10}, {"0+C", "3-W", "4ok"}},  // below warning from the 3rd on
        {"a loss measures no round trip and breaks no run", "rtt warn=100 raise=3 clear=2", {150, Lost, 150, Lost, 150, 10, Lost, 10}, {"4+W", "7ok"}},
        {"critical only", "rtt crit=200 raise=1 clear=1", {150, 250, 150}, {"1+C", "2ok"}},
    });
}

// No holds are given in these rules, so they are 1 and a level moves with the first outcome that
// crosses a threshold. The events therefore show exactly when a window's value changes.
TEST(AlertEngine, EachKindMeasuresItsOwnLastOutcomes)
{
    constexpr double R = 20;  // a reply
    // In the p95 case the loss uses up one of the last 4 outcomes but adds no value to rank. At
    // index 6 the window is 150, Lost, 10, 10 and the percentile is still 150. At index 7 it is
    // Lost, 10, 10, 10, so the rule clears there and not at 8.
    ExpectEvents({
        {"1 of 4 is 25 %, 2 of 4 50 %, until the losses leave the window", "loss:4 warn=25 crit=50", {R, R, R, Lost, Lost, R, R, R, R}, {"3+W", "4+C", "7-W", "8ok"}},
        {"a window not yet full counts what it has", "loss:4 warn=100", {Lost}, {"0+W"}},
        {"2 or 3 of the last 5 lost, in any order", "lost:5 warn=2 crit=3", {Lost, R, Lost, R, Lost, R, R, R, R}, {"2+W", "4+C", "5-W", "7ok"}},
        {"losses in a row, up to the latest", "run warn=2 crit=3", {Lost, R, Lost, Lost, Lost, R}, {"3+W", "4+C", "5ok"}},
        {"p95 by nearest rank over the last 4; losses take no place in it", "p95:4 warn=100", {10, 10, 10, 150, Lost, 10, 10, 10, 10}, {"3+W", "7ok"}},
        {"no reply: nothing measured", "p95:4 warn=100", {Lost, Lost, Lost, Lost, Lost}, {}},
    });
}

TEST(AlertEngine, TheRouteRuleCountsChangesAmongTheLastRoundsAndIgnoresOutcomes)
{
    TManualClock TClock;
    TAlertEngine Engine(TClock, {Rule("route:3 warn=1 crit=2"), Rule("run warn=1")});
    std::vector<std::string> Codes;
    // Changes among the last 3 rounds, by index: 0, 1, 1, 2, 1, 1, 0. That gives warning at 1,
    // critical at 3, warning again at 4 and clear at 6.
    const bool Rounds[] = {false, true, false, true, false, false, false};
    for (std::size_t I = 0; I < std::size(Rounds); ++I) {
        for (const TAlertEvent& E : Engine.RouteRound(Rounds[I])) Codes.push_back(Code(E, I));
        EXPECT_TRUE(Engine.Outcome({true, 5}).empty()) << "an outcome steps no route rule";
    }
    EXPECT_EQ(Codes, (std::vector<std::string>{"1+W", "3+C", "4-W", "6ok"}));
    // Outcomes were all replies so far, so this first loss makes a run of 1 and raises the run
    // rule.
    const std::vector<std::string> Loss = Feed(Engine, TClock, {Lost});
    EXPECT_EQ(Loss, std::vector<std::string>{"0+W"}) << "a round steps no outcome rule, an outcome does";
}

TEST(AlertEngine, ALevelHeldIsToldAgainOnItsIntervalAndTheClearSaysHowLongItHeld)
{
    TManualClock TClock;
    // Repeats come with an outcome, so an interval that ends between two waits for the next one.
    // Critical at 8 s is due again at 18 s and is told at 20 s, index 5; the next is due at 30 s
    // and is told at 32 s, index 8. The move to critical restarts the interval that began with the
    // warning at 0 s.
    TAlertEngine Engine(TClock, {Rule("run warn=1 crit=3 raise=1 clear=1 renotify=10")});
    // Outcomes 4 s apart: raised at 0, critical at 2 (8 s later), told again
    // 10 s after each event while it holds, cleared at 9.
    EXPECT_EQ(Feed(Engine, TClock, {Lost, Lost, Lost, Lost, Lost, Lost, Lost, Lost, Lost, 10, 10}, 4000),
              (std::vector<std::string>{"0+W", "2+C", "5=C", "8=C", "9ok"}));

    // The texts people read.
    TManualClock Clock2;
    // The 60 s repeat is due in the third step too, 61 s after the raise, and in the last, 62 s
    // after the lowering. Both times the level changes, and just the change is told.
    TAlertEngine Texts(Clock2, {Rule("loss:4 warn=25 crit=50 renotify=60")});
    std::vector<std::string> Lines;
    // Moves the clock first, then gives one outcome and collects the text of each event it causes.
    const auto Step = [&](bool Received, std::int64_t AfterMs) {
        Clock2.Ms += AfterMs;
        for (const TAlertEvent& E : Texts.Outcome({Received, 1})) Lines.push_back(AlertText(E, "192.0.2.7"));
    };
    Step(false, 0);     // 100 % of 1
    Step(true, 1000);   // 50 % of 2: still critical
    Step(true, 60000);  // 33 % of 3, a minute on: lowered
    Step(true, 1000);   // 25 % of 4
    Step(true, 61000);  // 0 %: cleared 123 s after the raise
    EXPECT_EQ(Lines, (std::vector<std::string>{
                         "ALERT critical loss 100.00% >= 50.00% of the last 4 on 192.0.2.7",
                         "ALERT warning loss 33.33% >= 25.00% of the last 4 on 192.0.2.7",
                         "CLEAR loss 0.00% < 25.00% of the last 4 on 192.0.2.7 after 123 s",
                     }));
    EXPECT_EQ(Texts.Level(), TAlertLevel::Ok);
}

TEST(AlertEngine, RulesSetAgainKeepTheirLevelAndARuleDroppedStartsQuiet)
{
    TManualClock TClock;
    TAlertEngine Engine(TClock, {Rule("run warn=2"), Rule("rtt warn=100")});
    // Outcome 2 ends the run of losses and is also a slow reply, so it gives two events, in the
    // order of the rules.
    EXPECT_EQ(Feed(Engine, TClock, {Lost, Lost, 150}), (std::vector<std::string>{"1+W", "2ok", "2+W"}));
    // Rules are matched by kind: the round trip rule keeps its warning although its threshold is
    // now 120.
    Engine.SetRules({Rule("run warn=5"), Rule("rtt warn=120")});  // Start applies the rules again
    EXPECT_EQ(Engine.Level(TAlertRuleKind::RoundTrip), TAlertLevel::Warning);
    EXPECT_TRUE(Feed(Engine, TClock, {150}).empty()) << "still raised, under the new threshold too";
    EXPECT_EQ(Feed(Engine, TClock, {10}), std::vector<std::string>{"0ok"});

    // Setting the rules without rtt forgets its level, so when it comes back the next 150 is a
    // fresh raise.
    Engine.SetRules({Rule("run warn=5")});
    Engine.SetRules({Rule("run warn=5"), Rule("rtt warn=100")});
    EXPECT_EQ(Feed(Engine, TClock, {150}), std::vector<std::string>{"0+W"}) << "dropped and set again: quiet";
    // The last round trip, 150, is below the new threshold of 200, yet the level stays: setting
    // rules judges nothing until an outcome is measured.
    Engine.SetRules({Rule("run warn=5"), Rule("rtt warn=200")});
    EXPECT_EQ(Engine.Level(), TAlertLevel::Warning);

    // Four losses stay one short of warn=5 and measure no round trip, so neither rule moves.
    EXPECT_TRUE(Feed(Engine, TClock, {Lost, Lost, Lost, Lost}).empty());
    // Clears both the levels and the history. Had the run of four been kept, the next loss would
    // be the fifth and raise the rule.
    Engine.Reset();
    EXPECT_EQ(Engine.Level(), TAlertLevel::Ok);
    EXPECT_TRUE(Feed(Engine, TClock, {Lost}).empty()) << "the run starts over after a reset: 1, not 5";
}

TEST(AlertRule, TextReadsBackAsTheSameRuleAndBadRulesAreRefusedWithTheirReason)
{
    // These texts are already in the form AlertRuleText writes, with both holds spelled out and
    // renotify= present just where it was set. A text that leaves out the holds would not read
    // back the same.
    for (const char* Text : {"loss:100 warn=5 crit=20 raise=3 clear=5 renotify=300", "p95:20 crit=150.5 raise=1 clear=1",
                             "lost:10 warn=3 raise=2 clear=2", "run crit=4 raise=1 clear=1", "route:10 warn=1 raise=1 clear=1",
                             "rtt warn=0.25 raise=1 clear=7"}) {
        EXPECT_EQ(AlertRuleText(ParseAlertRule(Text)), Text);
    }
    // Commas, tabs and spaces all separate fields, and blanks around the rule are ignored.
    const TAlertRule Commas = ParseAlertRule("  loss:50,warn=10,\tcrit=30 ");
    EXPECT_EQ(Commas.Window, 50u);
    EXPECT_EQ(Commas.Warning, 10);
    EXPECT_EQ(Commas.RaiseHold, 1) << "holds default to 1";

    // The whole message is compared, so rewording an error in the parser means changing it here.
    // The permitted range depends on the kind: loss is a percentage up to 100, while lost:5 can
    // count no more than its window of 5.
    const struct {
        const char* Text;
        const char* Error;
    } Bad[] = {
        {"", "an alert rule needs a kind (loss, p95, lost, run, rtt, route)"},
        {"jitter warn=1", "unknown alert rule 'jitter' (known: loss, p95, lost, run, rtt, route)"},
        {"loss:100", "alert rule loss needs warn=, crit= or both"},
        {"loss:0 warn=1", "loss:N needs a number from 1 to 1e+06, not '0'"},
        {"loss warn=101", "loss warn needs a number from 0 to 100, not '101'"},
        {"lost:5 warn=6", "lost warn needs a number from 0 to 5, not '6'"},
        {"run:5 warn=1", "run takes no :N"},
        {"rtt warn=x", "rtt warn needs a number from 0 to 1e+09, not 'x'"},
        {"rtt warn=5 raise=0", "rtt raise needs a number from 1 to 1e+06, not '0'"},
        {"rtt warn=5 clear=1.5", "rtt clear needs a whole number, not '1.5'"},
        {"rtt warn=5 again=1", "unknown field 'again=1' in alert rule (known: warn, crit, raise, clear, renotify)"},
        {"rtt warn=50 crit=10", "alert rule rtt: crit= is below warn="},
    };
    for (const auto& B : Bad) {
        SCOPED_TRACE(B.Text);
        try {
            ParseAlertRule(B.Text);
            // Reached when the parser throws nothing. ADD_FAILURE lets the loop go on, so the
            // remaining texts are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const EAlertRuleError& Error) {
            EXPECT_STREQ(Error.what(), B.Error);
        }
    }
    const std::vector<TAlertRule> File = ParseAlertRules("# rules\n\nloss:10 warn=5  # a comment\nrun warn=2\nloss:20 crit=9\n");
    // ASSERT ends the test here on a wrong count, before File[0] is read from a list that may be
    // empty.
    ASSERT_EQ(File.size(), 2u);
    EXPECT_EQ(File[0].Window, 20u) << "a later rule of a kind replaces the earlier";
    try {
        ParseAlertRules("run warn=2\n\nrtt\n");
        ADD_FAILURE() << "accepted";
    } catch (const EAlertRuleError& Error) {
        EXPECT_STREQ(Error.what(), "line 3: alert rule rtt needs warn=, crit= or both");
    }
}

// The result is optional: rules of other kinds, such as loss and run, give no latency level at
// all.
TEST(AlertRule, TheLatencyLevelIsTheRoundTripRulesLowestThresholdElseThePercentiles)
{
    const auto Level = [](const char* Text) { return LatencyAlertLevel(ParseAlertRules(Text)); };
    EXPECT_EQ(Level("loss:10 warn=5\nrun crit=3\n"), std::nullopt);
    EXPECT_EQ(Level("p95:50 crit=150\n"), 150);
    // The round trip rule wins even though the percentile rule has the lower threshold, 80. Its
    // critical value serves because it has no warning.
    EXPECT_EQ(Level("p95:50 warn=80 crit=150\nrtt crit=400\n"), 400) << "each probe's own threshold first";
    EXPECT_EQ(Level("rtt warn=200 crit=400\n"), 200);
}

}  // namespace
}  // namespace harrowmark::app
