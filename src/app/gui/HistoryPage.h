#pragma once
// The "History" page: the round-trip times one host logged in a time range,
// read back from the log table and drawn against the time of day, the line
// broken at each outcome without a reply, which is a mark at the top edge,
// and the running statistics of the whole range below the graph.
//
// The table is read through the process's default session (the one the
// window logs through), on the user-interface thread in slices, one per pass of
// the event loop, each ending once SliceMs have passed (read in steps of
// StepRows rows), so the window stays responsive over a table of millions of
// rows however fast the machine or the disk. The graph is drawn after the
// first slice, so the first times show at once, then at most every RedrawMs
// (each redraw walks every outcome read so far) and after the last. A new
// Show abandons a reading still under way.
//
// A gap in the log (the monitor was not running for over TOutageRules'
// GapMs) breaks the line as a loss does, but without a loss mark.
//
// Below the graph, the outages found in what was read (TOutageFinder's
// rules), kept up to date while reading; clicking one shows its stretch on
// the graph probe by probe, with as much time again on either side (at
// least a minute), and the statistics of what is shown under the whole
// range's.
//
// "To" means now, and shows the time Show reads up to, until the operator
// sets it; the host box follows the host being monitored until the
// operator types in it.

#include "app/core/GraphPoints.h"
#include "app/gui/BrokenLine.h"
#include "app/history/HistoryReader.h"
#include "app/history/OutageFinder.h"

#include <QChartView>
#include <QDateTimeAxis>
#include <QElapsedTimer>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;

namespace harrowmark::app {

class THistoryPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::size_t StepRows = 1000;
    static constexpr int SliceMs = 20;
    static constexpr int RedrawMs = 250;
    static constexpr std::size_t DrawBudget = 2048;

    explicit THistoryPage(QWidget* Parent = nullptr);
    ~THistoryPage() override;

    // The folder of the log table (default: the program's own folder).
    // Another folder stops a reading under way.
    void SetFolder(const std::string& Folder);
    // Starts reading what the host box and the two time boxes ask for.
    void Show();
    // The host being monitored, for the host box while the operator has not
    // typed in it.
    void SetMonitoredHost(const std::string& Host);
    bool Reading() const { return FReader != nullptr; }
    std::size_t PointCount() const { return FPoints.Count(); }
    QChartView* Chart() const { return FChart; }
    QScatterSeries* LossMarks() const { return FLossMarks; }
    const TBrokenLine& Line() const { return *FBrokenLine; }
    // The outages of what was read so far, the open one closed as at its end.
    const std::vector<TOutage>& Outages() const { return FOutages; }
    // Shows the stretch of outage Index on the graph.
    void ShowOutage(std::size_t Index);
    // Writes the evidence pack of what the last Show read into Folder and
    // says so on the status line (or why not: a reading under way, no rows,
    // a file that cannot be written). The "Evidence ..." button asks for the
    // folder. On the user-interface thread: a day's pack takes about a
    // second.
    void WriteEvidence(const std::string& Folder);

signals:
    // After the first slice was drawn, and after the last.
    void FirstDrawn();
    void Finished();

private:
    void ReadSlice();
    void Take(const std::vector<THistoryPoint>& Points);
    void Redraw();
    void ListOutages();
    // The line and loss marks of the outcomes in Span.
    void DrawSpan(const TIndexSpan& Span);
    void ShowError(const std::string& Text);
    // Sets a box as the page does, not as the operator would.
    void SetTo(const QDateTime& When);

protected:
    void showEvent(QShowEvent* Event) override;

private:

    std::string FFolder;
    std::unique_ptr<THistoryReader> FReader;
    std::vector<THistoryPoint> FSlice;
    std::vector<double> FStamps;
    std::vector<TOutcomeSample> FOutcomes;
    TGraphPoints FPoints;
    double FSlowest = 0;
    std::string FShownHost;  // what the last Show asked for
    double FShownFrom = 0, FShownTo = 0;
    std::string FAddress;  // the target's address as logged
    TOutageFinder FFinder;
    std::vector<std::size_t> FGaps;  // outcomes after a gap in the log, ascending
    std::vector<TOutage> FOutages;
    bool FFirstDrawn = false;
    QElapsedTimer FSinceRedraw;
    QTimer* FSliceTimer;
    QLineEdit* FHost;
    QDateTimeEdit* FFrom;
    QDateTimeEdit* FTo;
    bool FToSet = false;    // the operator set "To"
    bool FHostSet = false;  // the operator typed a host
    QLabel* FStatus;
    QLabel* FStatistics;
    QLabel* FSpanStatistics;  // of the stretch an outage click shows
    QListWidget* FOutageList;
    QChartView* FChart;
    QLineSeries* FLine;
    TBrokenLine* FBrokenLine = nullptr;  // owned by the chart
    QScatterSeries* FLossMarks;
    QDateTimeAxis* FTimeAxis;
    QValueAxis* FRoundTripAxis;
};

}  // namespace harrowmark::app
