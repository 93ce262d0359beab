/*
 * Turns one-line alert rules into checked TAlertRule values, writes them back as text, and tells
 * which level a value is at. ParseAlertRules cuts a rules file into lines, passes those with
 * content to ParseAlertRule, and has SetAlertRule store the result so that a kind keeps one rule.
 * Bad text is refused with EAlertRuleError, not adjusted. Nothing is kept between calls; the list
 * of rules belongs to the caller.
 */
#include "app/core/AlertRule.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace harrowmark::app {

namespace {

constexpr std::size_t MaxWindow = 1000000;
constexpr double MaxThreshold = 1e9;
constexpr std::int32_t MaxHold = 1000000;
constexpr std::int32_t MaxRenotify = 7 * 24 * 3600;

double ReadNumber(const std::string& Field, const std::string& Text, double Minimum, double Maximum)
{
    double Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    // from_chars skips no leading blanks, and the end check refuses trailing text, so 5 is read
    // but 5% is not. The finite test is needed because from_chars also reads inf and nan, and nan
    // would pass both range comparisons.
    if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size() || !std::isfinite(Value) ||
        Value < Minimum || Value > Maximum) {
        char Range[64];
        std::snprintf(Range, sizeof Range, "%g to %g", Minimum, Maximum);
        throw EAlertRuleError(Field + " needs a number from " + Range + ", not '" + Text + "'");
    }
    return Value;
}

std::int32_t ReadWhole(const std::string& Field, const std::string& Text, std::int32_t Minimum,
                       std::int32_t Maximum)
{
    const double Value = ReadNumber(Field, Text, Minimum, Maximum);
    // The range was checked first, so the cast below fits. Text such as 1e3 is read as 1000, while
    // 2.5 may be in range but is refused here.
    if (Value != std::floor(Value)) throw EAlertRuleError(Field + " needs a whole number, not '" + Text + "'");
    return static_cast<std::int32_t>(Value);
}

std::string Number(double Value)
{
    char Text[32];
    // Ten significant digits write 1e9, the highest threshold, as 1000000000, and 0.1 without the
    // digits of binary rounding.
    std::snprintf(Text, sizeof Text, "%.10g", Value);
    return Text;
}

}  // namespace

// With a critical threshold alone, the warning threshold falls back to it. A rule that is off
// yields 0, so check On() first, as LatencyAlertLevel does.
double TAlertRule::Threshold(TAlertLevel Level) const
{
    if (Level == TAlertLevel::Critical) return Critical.value_or(0);
    if (Level == TAlertLevel::Warning) return Warning.value_or(Critical.value_or(0));
    return Warning ? *Warning : Critical.value_or(0);
}

TAlertLevel TAlertRule::LevelOf(double Value) const
{
    // Critical is tested first because a value that reaches it normally reaches the warning
    // threshold too. With warn=5 and crit=20, 20 is critical, 19.9 a warning and 4.9 ok. A nan
    // compares false and gives Ok.
    if (Critical && Value >= *Critical) return TAlertLevel::Critical;
    if (Warning && Value >= *Warning) return TAlertLevel::Warning;
    return TAlertLevel::Ok;
}

const char* AlertRuleKindName(TAlertRuleKind Kind)
{
    switch (Kind) {
    case TAlertRuleKind::Loss: return "loss";
    case TAlertRuleKind::P95: return "p95";
    case TAlertRuleKind::LostOfLast: return "lost";
    case TAlertRuleKind::Consecutive: return "run";
    case TAlertRuleKind::RoundTrip: return "rtt";
    case TAlertRuleKind::RouteChange: return "route";
    }
    return "?";
}

bool AlertRuleHasWindow(TAlertRuleKind Kind)
{
    return Kind != TAlertRuleKind::Consecutive && Kind != TAlertRuleKind::RoundTrip;
}

TAlertRule ParseAlertRule(const std::string& Text)
{
    std::string Spaced = Text;
    for (char& C : Spaced) {
        if (C == ',' || C == '\t') C = ' ';
    }
    std::istringstream Fields(Spaced);
    std::string Head;
    if (!(Fields >> Head)) throw EAlertRuleError("an alert rule needs a kind (loss, p95, lost, run, rtt, route)");
    TAlertRule Rule;
    const std::string KindName = Head.substr(0, Head.find(':'));
    bool Known = false;
    for (const TAlertRuleKind Kind : AlertRuleKinds) {
        if (KindName == AlertRuleKindName(Kind)) {
            Rule.Kind = Kind;
            Known = true;
        }
    }
    if (!Known) throw EAlertRuleError("unknown alert rule '" + KindName + "' (known: loss, p95, lost, run, rtt, route)");
    if (const auto Colon = Head.find(':'); Colon != std::string::npos) {
        if (!AlertRuleHasWindow(Rule.Kind)) throw EAlertRuleError(KindName + " takes no :N");
        // The window is read before the fields because the threshold limit of a lost rule depends
        // on it: lost:10 accepts crit=10 and refuses crit=11.
        Rule.Window = static_cast<std::size_t>(ReadWhole(KindName + ":N", Head.substr(Colon + 1), 1, MaxWindow));
    }
    // A share is at most 100 %, a count of the last M at most M.
    const double Top = Rule.Kind == TAlertRuleKind::Loss         ? 100
                       : Rule.Kind == TAlertRuleKind::LostOfLast ? static_cast<double>(Rule.Window)
                                                                 : MaxThreshold;
    for (std::string Field; Fields >> Field;) {
        const auto Equals = Field.find('=');
        const std::string Name = Field.substr(0, Equals);
        // A field without = gets an empty value, which ReadNumber refuses, so a bare warn is
        // reported as needing a number. A field given twice keeps the later value.
        const std::string Value = Equals == std::string::npos ? std::string() : Field.substr(Equals + 1);
        const std::string Where = KindName + " " + Name;
        if (Name == "warn") Rule.Warning = ReadNumber(Where, Value, 0, Top);
        else if (Name == "crit") Rule.Critical = ReadNumber(Where, Value, 0, Top);
        else if (Name == "raise") Rule.RaiseHold = ReadWhole(Where, Value, 1, MaxHold);
        else if (Name == "clear") Rule.ClearHold = ReadWhole(Where, Value, 1, MaxHold);
        else if (Name == "renotify") Rule.RenotifySeconds = ReadWhole(Where, Value, 0, MaxRenotify);
        else throw EAlertRuleError("unknown field '" + Field + "' in alert rule (known: warn, crit, raise, clear, renotify)");
    }
    if (!Rule.On()) throw EAlertRuleError("alert rule " + KindName + " needs warn=, crit= or both");
    // Equal thresholds are accepted; LevelOf then goes straight from Ok to Critical.
    if (Rule.Warning && Rule.Critical && *Rule.Critical < *Rule.Warning)
        throw EAlertRuleError("alert rule " + KindName + ": crit= is below warn=");
    return Rule;
}

std::string AlertRuleText(const TAlertRule& Rule)
{
    std::string Text = AlertRuleKindName(Rule.Kind);
    if (AlertRuleHasWindow(Rule.Kind)) Text += ":" + std::to_string(Rule.Window);
    if (Rule.Warning) Text += " warn=" + Number(*Rule.Warning);
    if (Rule.Critical) Text += " crit=" + Number(*Rule.Critical);
    Text += " raise=" + std::to_string(Rule.RaiseHold) + " clear=" + std::to_string(Rule.ClearHold);
    if (Rule.RenotifySeconds > 0) Text += " renotify=" + std::to_string(Rule.RenotifySeconds);
    return Text;
}

std::vector<TAlertRule> ParseAlertRules(const std::string& Text)
{
    std::vector<TAlertRule> Rules;
    std::istringstream Lines(Text);
    int Number = 0;
    for (std::string Line; std::getline(Lines, Line);) {
        // Counted before blank lines are skipped, so that the number in an error matches the line
        // in the file.
        ++Number;
        Line = Line.substr(0, Line.find('#'));
        if (Line.find_first_not_of(" \t\r,") == std::string::npos) continue;
        try {
            // A later line of the same kind replaces the earlier rule at its old position.
            SetAlertRule(Rules, ParseAlertRule(Line));
        } catch (const EAlertRuleError& Error) {
            throw EAlertRuleError("line " + std::to_string(Number) + ": " + Error.what());
        }
    }
    return Rules;
}

void SetAlertRule(std::vector<TAlertRule>& Rules, const TAlertRule& Rule)
{
    for (TAlertRule& Old : Rules) {
        if (Old.Kind == Rule.Kind) {
            Old = Rule;
            return;
        }
    }
    Rules.push_back(Rule);
}

std::optional<double> LatencyAlertLevel(const std::vector<TAlertRule>& Rules)
{
    // The outer loop is over kinds, so a round-trip rule wins over a p95 rule wherever the two
    // stand in the list.
    for (const TAlertRuleKind Kind : {TAlertRuleKind::RoundTrip, TAlertRuleKind::P95})
        for (const TAlertRule& Rule : Rules)
            if (Rule.Kind == Kind && Rule.On()) return Rule.Threshold(TAlertLevel::Ok);
    return std::nullopt;
}

}  // namespace harrowmark::app
