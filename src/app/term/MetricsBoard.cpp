/*
 * Renders a snapshot as metrics text and wraps it in an HTTP answer. MetricsResponse checks the
 * request line and calls MetricsText for the metrics path; MetricsText writes family by family
 * through a TExposition, which puts the host label on each sample. AlertLevels prepares the rule
 * levels a snapshot carries. These functions work only on their arguments, so the locking stays
 * with TMetricsBoard.
 */
#include "app/term/MetricsBoard.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace harrowmark::app {

namespace {

// A label value with the format's escapes: backslash, double quote, line feed.
std::string LabelValue(const std::string& Text)
{
    // One pass over the input, so a backslash added as an escape is never escaped again: a"b
    // becomes a\"b.
    std::string Out;
    for (const char C : Text) {
        if (C == '\\') Out += "\\\\";
        else if (C == '"') Out += "\\\"";
        else if (C == '\n') Out += "\\n";
        else Out += C;
    }
    return Out;
}

// Shortest text that reads back as the same double.
std::string Number(double Value)
{
    // 17 significant digits identify any double, so this is the fallback when no shorter form
    // reads back. The longest result, with sign, point and exponent, fits in 32 characters.
    char Text[32];
    std::snprintf(Text, sizeof Text, "%.17g", Value);
    // 0.25 fails with one digit and returns with two; 1500 comes out as "1.5e+03". NaN equals
    // nothing, itself included, so it runs through to the fallback.
    for (int Digits = 1; Digits < 17; ++Digits) {
        char Shorter[32];
        std::snprintf(Shorter, sizeof Shorter, "%.*g", Digits, Value);
        if (std::strtod(Shorter, nullptr) == Value) return Shorter;
    }
    return Text;
}

// Collects the text in call order. The format wants a family's header before its samples and those
// samples together, so call Family once per name and then its Samples.
class TExposition {
public:
    explicit TExposition(const std::string& Host) : FHost("host=\"" + LabelValue(Host) + "\"") {}

    void Family(const char* Name, const char* Type, const char* Help)
    {
        FOut << "# HELP " << Name << ' ' << Help << '\n'
             << "# TYPE " << Name << ' ' << Type << '\n';
    }
    // Labels is appended as given, after the host label and a comma; the caller supplies the
    // quotes and any escaping.
    void Sample(const char* Name, double Value, const std::string& Labels = {})
    {
        FOut << Name << '{' << FHost << (Labels.empty() ? "" : ",") << Labels << "} " << Number(Value) << '\n';
    }
    std::string Text() const { return FOut.str(); }

private:
    std::string FHost;
    std::ostringstream FOut;
};

}  // namespace

std::string MetricsText(const TMetricsSnapshot& S)
{
    TExposition Out(S.Host);
    Out.Family("harrowmark_sent_total", "counter", "Echo requests sent.");
    Out.Sample("harrowmark_sent_total", static_cast<double>(S.Sent));
    Out.Family("harrowmark_received_total", "counter", "Echo replies received.");
    Out.Sample("harrowmark_received_total", static_cast<double>(S.Received));
    Out.Family("harrowmark_lost_total", "counter", "Exchanges that brought no echo reply.");
    Out.Sample("harrowmark_lost_total", static_cast<double>(S.Lost));
    // Left out until there has been an echo. Milliseconds become seconds here: 12.5 is written as
    // 0.0125.
    if (S.LastRoundTripMs) {
        Out.Family("harrowmark_last_round_trip_seconds", "gauge", "Round trip of the last echo reply.");
        Out.Sample("harrowmark_last_round_trip_seconds", *S.LastRoundTripMs / 1000);
    }
    // The counts and the loss need only outcomes, the time figures below also need replies. A
    // window of five losses thus reports a loss ratio of 1 and no round trips.
    if (S.Window && S.Window->Outcomes > 0) {
        const TWindowSummary& W = *S.Window;
        Out.Family("harrowmark_window_outcomes", "gauge", "Outcomes the running statistics cover.");
        Out.Sample("harrowmark_window_outcomes", static_cast<double>(W.Outcomes));
        Out.Family("harrowmark_window_replies", "gauge", "Echo replies among them.");
        Out.Sample("harrowmark_window_replies", static_cast<double>(W.Replies));
        Out.Family("harrowmark_window_loss_ratio", "gauge", "Share of the window's outcomes lost, 0 to 1.");
        Out.Sample("harrowmark_window_loss_ratio", W.LossPercent / 100);
        if (W.Replies > 0) {
            Out.Family("harrowmark_window_round_trip_seconds", "gauge",
                       "Round-trip figures of the window's echo replies.");
            // All of these share one metric name and differ in the statistic label. They are held
            // as optionals so that a figure without a value drops out alone.
            const std::pair<const char*, std::optional<double>> Figures[] = {
                {"mean", W.Average},
                {"min", W.Minimum},
                {"max", W.Maximum},
                {"median", W.Median},
                {"p95", W.Percentile95},
                {"p99", W.Percentile99},
                {"stddev", W.StandardDeviation},
                {"jitter", W.Jitter},
                {"mean_difference", W.MeanDifference},
            };
            for (const auto& [Name, Ms] : Figures) {
                if (!Ms) continue;  // too few replies for it
                Out.Sample("harrowmark_window_round_trip_seconds", *Ms / 1000,
                           std::string("statistic=\"") + Name + "\"");
            }
            Out.Family("harrowmark_window_slow_ratio", "gauge", "Share of the window's replies slower than the threshold.");
            Out.Sample("harrowmark_window_slow_ratio", W.SlowPercent / 100);
            Out.Family("harrowmark_window_mos", "gauge", "Estimated mean opinion score of a voice call, 1 to 4.5.");
            Out.Sample("harrowmark_window_mos", W.Mos.value_or(1));
        }
    }
    // Two loops, because the samples of one family must not mix with the other's. A rule at level
    // 2 gives 2 in the first family and 1 in the second.
    if (!S.AlertLevels.empty()) {
        Out.Family("harrowmark_alert_level", "gauge", "The alert rule's level: 0 ok, 1 warning, 2 critical.");
        for (const auto& [Rule, Level] : S.AlertLevels) Out.Sample("harrowmark_alert_level", Level, "rule=\"" + Rule + "\"");
        Out.Family("harrowmark_alert_raised", "gauge", "1 while the alert rule stands above ok, else 0.");
        for (const auto& [Rule, Level] : S.AlertLevels) Out.Sample("harrowmark_alert_raised", Level > 0 ? 1 : 0, "rule=\"" + Rule + "\"");
    }
    return Out.Text();
}

// Keeps the order of the rules. The level is looked up by kind, and its enumerator's number is
// what gets published, so renumbering the enumeration would change the metric.
std::vector<std::pair<std::string, int>> AlertLevels(const TAlertEngine& Alerts)
{
    std::vector<std::pair<std::string, int>> Levels;
    for (const TAlertRule& Rule : Alerts.Rules())
        Levels.emplace_back(AlertRuleKindName(Rule.Kind), static_cast<int>(Alerts.Level(Rule.Kind)));
    return Levels;
}

std::string MetricsResponse(const std::string& Head, const TMetricsSnapshot& Snapshot)
{
    // Content-Length counts the body even when it is held back, since a HEAD answer must state the
    // length that GET would have.
    const auto Reply = [](const char* Status, const std::string& Type, const std::string& Body, bool WithBody) {
        return std::string("HTTP/1.1 ") + Status + "\r\nContent-Type: " + Type +
               "\r\nContent-Length: " + std::to_string(Body.size()) + "\r\nConnection: close\r\n\r\n" +
               (WithBody ? Body : std::string());
    };
    // Only the request line is read; the headers are ignored. Without a line break find returns
    // npos, and the whole head is taken as that line.
    std::istringstream Line(Head.substr(0, Head.find("\r\n")));
    std::string Method, Target, Version;
    Line >> Method >> Target >> Version;
    // Accepts HTTP/1.0 and HTTP/1.1 alike; "GET /metrics" without a version is refused.
    if (Method.empty() || Target.empty() || Version.rfind("HTTP/1.", 0) != 0)
        return Reply("400 Bad Request", "text/plain", "bad request\n", true);
    // Tested before the path, so a POST to an unknown path gets 405, not 404.
    if (Method != "GET" && Method != "HEAD")
        return Reply("405 Method Not Allowed", "text/plain", "only GET\n", true);
    // A query string (Prometheus adds none, some clients do) selects nothing.
    if (Target.substr(0, Target.find('?')) != "/metrics")
        return Reply("404 Not Found", "text/plain", "see /metrics\n", Method == "GET");
    // The text is built for HEAD as well, because its length is needed.
    return Reply("200 OK", "text/plain; version=0.0.4; charset=utf-8", MetricsText(Snapshot), Method == "GET");
}

}  // namespace harrowmark::app
