#pragma once
// The alert rules: what each measures, its two levels, its holds and its
// re-notify interval, and their one-line text form, the form harrowmark-term
// takes on its command line and in a rules file, e.g.
//   loss:100 warn=5 crit=20 raise=3 clear=5 renotify=300
// (the loss over the last 100 outcomes; a warning from 5 %, critical from
// 20 %; a level is raised after 3 outcomes at it or above and lowered after 5
// below it; while raised, told again every 300 s). Fields may be separated by
// blanks or commas; each but the kind is optional.
//
// Kinds and what they measure, each over its own last N (":N"):
//   loss:N    loss % of the last N outcomes (default N 100)
//   p95:N     95th percentile of the round trips of the last N outcomes, ms
//   lost:M    how many of the last M outcomes were lost ("K of the last M")
//   run       how many outcomes in a row were lost, up to the latest
//   rtt       the latest reply's round trip, ms (a loss measures nothing)
//   route:N   route changes among the last N rounds of path probes
// A value at or above a level's threshold is at that level. A rule without a
// threshold is off.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace harrowmark::app {

enum class TAlertRuleKind { Loss,
                            P95,
                            LostOfLast,
                            Consecutive,
                            RoundTrip,
                            RouteChange };
inline constexpr TAlertRuleKind AlertRuleKinds[] = {TAlertRuleKind::Loss, TAlertRuleKind::P95,
                                                    TAlertRuleKind::LostOfLast, TAlertRuleKind::Consecutive,
                                                    TAlertRuleKind::RoundTrip, TAlertRuleKind::RouteChange};

enum class TAlertLevel { Ok = 0,
                         Warning = 1,
                         Critical = 2 };

struct TAlertRule {
    TAlertRuleKind Kind = TAlertRuleKind::Loss;
    std::size_t Window = 100;  // N or M; unused by run and rtt
    std::optional<double> Warning;
    std::optional<double> Critical;
    std::int32_t RaiseHold = 1;        // steps at a level or above before it is raised
    std::int32_t ClearHold = 1;        // steps below a level before it is lowered
    std::int32_t RenotifySeconds = 0;  // 0: told once per level

    bool On() const { return Warning || Critical; }
    // The threshold of Level; for Ok the lowest one set.
    double Threshold(TAlertLevel Level) const;
    // The level Value is at.
    TAlertLevel LevelOf(double Value) const;
    bool operator==(const TAlertRule&) const = default;
};

// A rule text that cannot be read; the message names what is wrong.
class EAlertRuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "loss", "p95", "lost", "run", "rtt", "route".
const char* AlertRuleKindName(TAlertRuleKind Kind);
bool AlertRuleHasWindow(TAlertRuleKind Kind);

// Reads one rule; the holds at least 1, a window 1 to 1000000.
TAlertRule ParseAlertRule(const std::string& Text);
// The text ParseAlertRule reads back as the same rule.
std::string AlertRuleText(const TAlertRule& Rule);
// A rules file: one rule a line; blank lines and lines from '#' on are
// skipped. Errors name the line ("line 3: ...").
std::vector<TAlertRule> ParseAlertRules(const std::string& Text);

// Puts Rule in Rules in place of the rule of its kind (one rule per kind).
void SetAlertRule(std::vector<TAlertRule>& Rules, const TAlertRule& Rule);

// The round-trip time at which the rules first see trouble, for a line on a
// graph of round trips: the lowest threshold of the round-trip rule, else of
// the p95 rule; none when neither is on.
std::optional<double> LatencyAlertLevel(const std::vector<TAlertRule>& Rules);

}  // namespace harrowmark::app
