/*
 * Builds the JSON objects for single outcomes and for the closing statistics, and serialises both
 * through Line. Values that do not apply become null, so a reader finds the same top-level keys in
 * each object of a type. SummaryJson serves the window and the whole run alike. No state is kept
 * between calls.
 */
#include "app/term/JsonOutcome.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace harrowmark::app {

using icmp::TReplyStatusTypes;

namespace {

QString Utf8(const std::string& Text)
{
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

// Takes milliseconds since the Unix epoch; 0 gives "1970-01-01T00:00:00.000Z".
QString IsoTime(std::int64_t Time)
{
    return QDateTime::fromMSecsSinceEpoch(Time, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Adds no line feed, so the caller has to end the line. QJsonObject keeps its keys sorted, so the
// output order is not the order of insertion.
std::string Line(const QJsonObject& Object)
{
    return QJsonDocument(Object).toJson(QJsonDocument::Compact).toStdString();
}

QJsonValue SummaryJson(const std::optional<TStatisticsSummary>& Summary)
{
    // A missing summary and one without outcomes both become null, not an object of zeros.
    if (!Summary || Summary->Outcomes == 0) return QJsonValue::Null;
    const TStatisticsSummary& S = *Summary;
    const bool Replies = S.Replies > 0;
    // With no replies the time figures have nothing behind them, so null is written whatever
    // number the summary holds.
    const auto Figure = [Replies](double Value) { return Replies ? QJsonValue(Value) : QJsonValue(QJsonValue::Null); };
    // For figures that can be missing even when there are replies.
    const auto Optional = [](const std::optional<double>& Value) {
        return Value ? QJsonValue(*Value) : QJsonValue(QJsonValue::Null);
    };
    return QJsonObject{
        {"outcomes", static_cast<qint64>(S.Outcomes)},
        {"replies", static_cast<qint64>(S.Replies)},
        {"loss_percent", S.LossPercent},
        {"mean_ms", Figure(S.Average)},
        {"min_ms", Figure(S.Minimum)},
        {"max_ms", Figure(S.Maximum)},
        {"median_ms", Figure(S.Median)},
        {"p95_ms", Figure(S.Percentile95)},
        {"p99_ms", Figure(S.Percentile99)},
        {"stddev_ms", Optional(S.StandardDeviation)},
        {"jitter_ms", Figure(S.Jitter)},
        {"mean_difference_ms", Optional(S.MeanDifference)},
        {"slow_percent", Figure(S.SlowPercent)},
        {"slow_threshold_ms", S.SlowThresholdMs},
        {"mos", Optional(S.Mos)},
        {"ranks_exact", S.ExactRanks},
    };
}

}  // namespace

std::int64_t JsonNow()
{
    return QDateTime::currentMSecsSinceEpoch();
}

std::string OutcomeJson(std::int64_t Time, const std::string& Host, const std::string& StatusWord,
                        const icmp::TReplyStatus& Status, std::int32_t Sequence)
{
    // Only an echo has a round trip to report. An error reply can still name its sender, so
    // address and TTL depend on Matched instead.
    const bool Echo = Status.ReplyStatusType == TReplyStatusTypes::rsEcho;
    // After a timeout the record's address and TTL are no datagram's: the
    // client leaves "0.0.0.0" and the TTL of an earlier exchange.
    const bool Matched = Status.ReplyStatusType != TReplyStatusTypes::rsTimeOut;
    QJsonObject Object{
        {"type", "outcome"},
        {"time", IsoTime(Time)},
        {"host", Utf8(Host)},
        {"address", Matched ? QJsonValue(Utf8(Status.FromIpAddress)) : QJsonValue(QJsonValue::Null)},
        {"status", StatusWord.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(Utf8(StatusWord))},
        {"bytes", Status.BytesReceived},
        {"seq", Sequence},
    };
    // Exchanges that measured no finer time count in whole milliseconds.
    const std::int64_t Us =
        Status.UsRoundTripTime > 0 ? Status.UsRoundTripTime : std::int64_t{Status.MsRoundTripTime} * 1000;
    // With no microsecond figure, 12 ms is written as 12000. The product above is computed in 64
    // bits, so a large millisecond count cannot overflow.
    Object.insert("rtt_us", Echo ? QJsonValue(static_cast<qint64>(Us)) : QJsonValue(QJsonValue::Null));
    // A TTL of 0 or less is taken as unknown and becomes null.
    Object.insert("ttl", Matched && Status.TimeToLive > 0 ? QJsonValue(Status.TimeToLive)
                                                          : QJsonValue(QJsonValue::Null));
    return Line(Object);
}

std::string StatisticsJson(std::int64_t Time, const std::string& Host, const TStatistics& Counters,
                           const std::optional<TWindowSummary>& Window, const std::optional<TStatisticsSummary>& Run)
{
    // Minimum and maximum mean nothing before the first reply. The loss below has its own guard
    // against dividing by zero: nothing sent gives 0, and 1 lost of 4 gives 25.
    const bool AnyReply = Counters.ReceivedCount > 0;
    QJsonObject Object{
        {"type", "statistics"},
        {"time", IsoTime(Time)},
        {"host", Utf8(Host)},
        {"sent", Counters.SentCount},
        {"received", Counters.ReceivedCount},
        {"lost", Counters.LostCount},
        {"timed_out", Counters.TimedOutCount},
        {"refused", Counters.RefusedCount},
        {"loss_percent", Counters.SentCount > 0 ? 100.0 * Counters.LostCount / Counters.SentCount : 0.0},
        {"min_ms", AnyReply ? QJsonValue(Counters.MinRoundTrip) : QJsonValue(QJsonValue::Null)},
        {"max_ms", AnyReply ? QJsonValue(Counters.MaxRoundTrip) : QJsonValue(QJsonValue::Null)},
    };
    Object.insert("window", SummaryJson(Window));
    Object.insert("run", SummaryJson(Run));
    return Line(Object);
}

}  // namespace harrowmark::app
