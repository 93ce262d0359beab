/*
 * Writes the pack's files one after another, each through Save, which turns a failure into an
 * exception; files finished before it stay in the folder. The report page is laid out from top to
 * bottom by a running Y that its text lines and the graph move down, and what is left below the
 * graph decides how many outages are listed.
 */
#include "app/evidence/EvidencePack.h"

#include "app/core/WindowStatistics.h"
#include "app/evidence/EvidenceGraph.h"
#include "app/evidence/EvidenceRows.h"
#include "app/history/HistoryTime.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <functional>

namespace harrowmark::app {

namespace {

// Write fills the opened file and returns false on failure. The tests stop at the first failure,
// so commit, which puts the file under its final name, runs only after a complete write; otherwise
// the temporary file is dropped and an earlier file at Path stays as it was.
void Save(const QString& Path, const std::function<bool(QSaveFile&)>& Write)
{
    QSaveFile File(Path);
    if (!File.open(QIODevice::WriteOnly) || !Write(File) || !File.commit()) {
        throw EEvidenceError("Cannot write " + Path.toStdString() + ": " + File.errorString().toStdString());
    }
}

void SaveText(const QString& Path, const std::string& Text)
{
    Save(Path, [&](QSaveFile& File) {
        // A short write counts as a failure too.
        return File.write(Text.data(), static_cast<qint64>(Text.size())) == static_cast<qint64>(Text.size());
    });
}

std::string StatisticsText(const TEvidence& Evidence)
{
    std::vector<TOutcomeSample> Outcomes;
    Outcomes.reserve(Evidence.Points.size());
    for (const THistoryPoint& P : Evidence.Points) Outcomes.push_back(P.Outcome);
    // An empty range gets a fixed text, so Summarize is never called without outcomes.
    return Outcomes.empty() ? "no outcomes in the range" : WindowSummaryText(TWindowStatistics::Summarize(Outcomes));
}

}  // namespace

void DrawEvidenceReport(QPainter& Painter, const QRect& Page, const TEvidence& Evidence)
{
    QFont Title = Painter.font();
    Title.setPointSize(16);
    Title.setBold(true);
    QFont Body = Painter.font();
    Body.setPointSize(10);
    Painter.setFont(Title);
    int Y = Page.top();
    // Measures the font set at the moment of the call, so setFont must come before the lines it is
    // for. Y moves on by the text height and a quarter: 25 pixels for a height of 20.
    const auto Line = [&](const QString& Text) {
        const int Height = Painter.fontMetrics().height();
        Painter.drawText(QRect(Page.left(), Y, Page.width(), Height), Qt::AlignLeft, Text);
        Y += Height + Height / 4;
    };
    Line("Harrowmark report: " + QString::fromStdString(Evidence.Host));
    Painter.setFont(Body);
    const QString Address = Evidence.Address.empty() ? "unknown" : QString::fromStdString(Evidence.Address);
    Line("Target: " + QString::fromStdString(Evidence.Host) + " (" + Address + ")");
    Line("Monitored from: " + QString::fromStdString(Evidence.MonitoringHost));
    const TIsoTimes From = IsoTimes(Evidence.From), To = IsoTimes(Evidence.To);
    Line(QString("Range: %1 to %2").arg(QString::fromStdString(From.Local), QString::fromStdString(To.Local)));
    Line(QString("       %1 to %2").arg(QString::fromStdString(From.Utc), QString::fromStdString(To.Utc)));
    Line(QString("Outcomes: %1   ").arg(Evidence.Points.size()) + QString::fromStdString(StatisticsText(Evidence)));
    Y += Painter.fontMetrics().height();
    const int GraphHeight = Page.height() / 3;
    DrawEvidenceGraph(Painter, QRect(Page.left(), Y, Page.width(), GraphHeight), Evidence);
    Y += GraphHeight + Painter.fontMetrics().height();
    Line(QString("Outages: %1").arg(Evidence.Outages.size()));
    // How many outages fit, less one line kept for the "more" note. With 500 pixels left and a
    // font height of 20, 500 / 25 - 1 gives 19: of 30 outages 19 are listed, and the note counts
    // the other 11. When Room is 0 or less, the note alone is drawn.
    const int Room = (Page.bottom() - Y) / (Painter.fontMetrics().height() * 5 / 4) - 1;
    for (std::size_t I = 0; I < Evidence.Outages.size(); ++I) {
        if (static_cast<int>(I) >= Room) {
            Line(QString("... and %1 more (see rows.csv)").arg(Evidence.Outages.size() - I));
            break;
        }
        const TOutage& O = Evidence.Outages[I];
        // The first arg call fills its three texts in one pass, the later ones the count and the
        // worst time. A worst time of 0 or less is shown as a dash.
        Line(QString("%1 to %2   %3   %4 lost   worst %5")
                 .arg(QString::fromStdString(HistoryTimeText(O.Start)), QString::fromStdString(HistoryTimeText(O.End)),
                      QString::fromStdString(DurationText(O.DurationMs())))
                 .arg(O.Lost)
                 .arg(O.WorstRoundTripMs > 0 ? QString("%1 ms").arg(O.WorstRoundTripMs) : QString("-")));
    }
}

void WriteEvidencePack(const std::string& Folder, const TEvidence& Evidence)
{
    const QDir Dir(QString::fromStdString(Folder));
    if (!QDir().mkpath(Dir.path())) throw EEvidenceError("Cannot make the folder " + Folder);
    SaveText(Dir.filePath("rows.csv"), EvidenceCsv(Evidence));
    SaveText(Dir.filePath("rows.json"), EvidenceJson(Evidence));
    const QImage Graph = EvidenceGraphImage(Evidence);
    Save(Dir.filePath("graph.png"), [&](QSaveFile& File) { return Graph.save(&File, "PNG"); });
    // The PDF is complete only after Painter.end(), so both the painting and the writer's lifetime
    // end inside this function, before Save commits the file.
    Save(Dir.filePath("report.pdf"), [&](QSaveFile& File) {
        QPdfWriter Writer(&File);
        Writer.setPageSize(QPageSize(QPageSize::A4));
        Writer.setResolution(150);
        Writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        Writer.setTitle(QString::fromStdString("Harrowmark report: " + Evidence.Host));
        // Declared after Writer so that it is destroyed first; a painter must not outlive its
        // device.
        QPainter Painter;
        if (!Painter.begin(&Writer)) return false;
        // The painter's origin is already the corner inside the margins, so only the size of the
        // paint rectangle is used. Its 150 must match setResolution: 180 mm between the margins
        // are about 1063 pixels.
        DrawEvidenceReport(Painter, QRect(QPoint(0, 0), Writer.pageLayout().paintRectPixels(150).size()), Evidence);
        return Painter.end();
    });
}

}  // namespace harrowmark::app
