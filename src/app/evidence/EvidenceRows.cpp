/*
 * Turns the points into CSV and JSON text, in the order they are stored. Both take their times
 * from IsoTimes, so a row carries the same time texts in either form. They differ in the round
 * trip: CSV rounds it to whole milliseconds and leaves it empty for a loss, while JSON keeps the
 * number as it is and writes null.
 */
#include "app/evidence/EvidenceRows.h"

#include "app/evidence/StampDateTime.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>

namespace harrowmark::app {

namespace {

// Keeps a comma or line break in Text inside one field; a quote within is doubled, so a"b becomes
// "a""b".
std::string Quoted(const std::string& Text)
{
    std::string Out = "\"";
    for (const char C : Text) Out += C == '"' ? std::string("\"\"") : std::string(1, C);
    return Out + "\"";
}

}  // namespace

TIsoTimes IsoTimes(double Stamp)
{
    const QDateTime Local = StampDateTime(Stamp);
    const QString Zone = ZoneOffsetText(Local);
    // The offset is that of this very moment, so summer and winter stamps may differ. At +01:00,
    // local 12:00:00.000 goes with 11:00:00.000Z.
    return {(Local.toString("yyyy-MM-ddTHH:mm:ss.zzz") + Zone).toStdString(),
            Local.toUTC().toString("yyyy-MM-ddTHH:mm:ss.zzzZ").toStdString()};
}

std::string EvidenceCsv(const TEvidence& Evidence)
{
    std::string Out = "time_local,time_utc,host,received,round_trip_ms\r\n";
    for (const THistoryPoint& P : Evidence.Points) {
        const TIsoTimes Times = IsoTimes(P.Stamp);
        // A reply of 12.6 ms ends the line with "1,13", a loss with "0,", so the number of fields
        // stays the same.
        Out += Times.Local + "," + Times.Utc + "," + Quoted(Evidence.Host) + "," +
               (P.Outcome.Received ? "1," + std::to_string(std::llround(P.Outcome.RoundTripMs)) : std::string("0,")) +
               "\r\n";
    }
    return Out;
}

std::string EvidenceJson(const TEvidence& Evidence)
{
    QJsonArray Rows;
    for (const THistoryPoint& P : Evidence.Points) {
        const TIsoTimes Times = IsoTimes(P.Stamp);
        QJsonObject Row{{"time_local", QString::fromStdString(Times.Local)},
                        {"time_utc", QString::fromStdString(Times.Utc)},
                        {"received", P.Outcome.Received}};
        // An empty QJsonValue is null, so the key is present in lost rows too.
        Row["round_trip_ms"] = P.Outcome.Received ? QJsonValue(P.Outcome.RoundTripMs) : QJsonValue();
        Rows.append(Row);
    }
    const TIsoTimes From = IsoTimes(Evidence.From), To = IsoTimes(Evidence.To);
    // QJsonObject sorts its keys, so the output follows their names and not the order here.
    const QJsonObject Root{{"host", QString::fromStdString(Evidence.Host)},
                           {"address", QString::fromStdString(Evidence.Address)},
                           {"monitoring_host", QString::fromStdString(Evidence.MonitoringHost)},
                           {"from", QJsonObject{{"local", QString::fromStdString(From.Local)},
                                                {"utc", QString::fromStdString(From.Utc)}}},
                           {"to", QJsonObject{{"local", QString::fromStdString(To.Local)},
                                              {"utc", QString::fromStdString(To.Utc)}}},
                           {"rows", Rows}};
    return QJsonDocument(Root).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace harrowmark::app
