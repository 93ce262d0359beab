#pragma once
// The "History" page: the outcomes one host logged in a time range, read
// back from the log table onto a timeline (THistoryTimeline: pan, zoom,
// the percentile band, gaps, losses, outages, route changes, alert levels),
// with the figures of the whole range, of the view and of a selected range
// below it.
//
// The table is read through the process's default session (the one the
// window logs through), on the user-interface thread in slices, one per pass of
// the event loop, each ending once SliceMs have passed (read in steps of
// StepRows rows), so the window stays responsive over a table of millions of
// rows however fast the machine or the disk. Each slice's outcomes go into a
// compact store (about 2 bytes an outcome) and its multi-resolution summary,
// so the timeline draws a year as fast as an hour. The timeline shows the
// first slice at once, then is redrawn at most every RedrawMs and after the
// last. A new Show abandons a reading still under way.
//
// A gap in the log (TLogPace with TOutageRules' GapMs: the monitor was not
// running) is hatched and breaks the line, without a loss mark.
//
// Below, the outages found in what was read (TOutageFinder's rules), kept up
// to date while reading; clicking one moves the timeline there, with as much
// time again on either side (at least a minute). The view's figures follow
// the view once it rests (ViewFiguresMs after a pan or zoom step); those of a
// selection at once.
//
// "To" means now, and shows the time Show reads up to, until the operator
// sets it; the host box follows the host being monitored until the
// operator types in it.

#include "app/gui/HistoryTimeline.h"
#include "app/history/HistoryReader.h"
#include "app/history/OutageFinder.h"
#include "app/history/OutcomeStore.h"
#include "app/history/OutcomeSummary.h"

#include <QElapsedTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTimer;

namespace harrowmark::app {

class THistoryPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::size_t StepRows = 1000;
    static constexpr int SliceMs = 20;
    static constexpr int RedrawMs = 250;
    static constexpr int ViewFiguresMs = 150;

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
    // The alert's round-trip level, drawn as a line (none: off).
    void SetAlertLevel(std::optional<double> LatencyMs);
    bool Reading() const { return FReader != nullptr; }
    std::size_t PointCount() const { return FStore.Count(); }
    const TOutcomeStore& Store() const { return FStore; }
    std::size_t MemoryBytes() const { return FStore.MemoryBytes() + FSummary.MemoryBytes(); }
    THistoryTimeline& Timeline() const { return *FTimeline; }
    // The outages of what was read so far, the open one closed as at its end.
    const std::vector<TOutage>& Outages() const { return FOutages; }
    // Moves the timeline to the stretch of outage Index.
    void ShowOutage(std::size_t Index);
    // Writes the evidence pack of the selected range (of all the last Show
    // read when nothing is selected) into Folder and says so on the status
    // line (or why not: a reading under way, no rows, a file that cannot be
    // written). The "Evidence ..." button asks for the folder. On the
    // user-interface thread: a day's pack takes about a second.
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
    void ShowError(const std::string& Text);
    void ShowViewFigures();
    void ShowSelectionFigures();
    // The outcomes from From to To (both included) as "label: figures".
    QString FiguresText(const char* Label, double From, double To) const;
    // Sets a box as the page does, not as the operator would.
    void SetTo(const QDateTime& When);
    QWidget* BuildOptions();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    std::string FFolder;
    std::unique_ptr<THistoryReader> FReader;
    std::vector<THistoryPoint> FSlice;
    TOutcomeStore FStore;
    TOutcomeSummary FSummary;
    std::vector<std::size_t> FGaps;  // outcomes after a gap in the log (FFinder tells), ascending
    std::string FShownHost;          // what the last Show asked for
    double FShownFrom = 0, FShownTo = 0;
    std::string FAddress;  // the target's address as logged
    TOutageFinder FFinder;
    std::vector<TOutage> FOutages;
    bool FFirstDrawn = false;
    bool FViewMoved = false;  // by the operator or an outage click, since Show
    std::optional<double> FAlertLevel;
    QElapsedTimer FSinceRedraw;
    QTimer* FSliceTimer;
    QTimer* FViewFigures;
    QLineEdit* FHost;
    QDateTimeEdit* FFrom;
    QDateTimeEdit* FTo;
    bool FToSet = false;    // the operator set "To"
    bool FHostSet = false;  // the operator typed a host
    QLabel* FStatus;
    QLabel* FStatistics;
    QLabel* FSpanStatistics;       // of the view
    QLabel* FSelectionStatistics;  // of the selected range
    QListWidget* FOutageList;
    THistoryTimeline* FTimeline;
    QCheckBox* FLogScale;
    QCheckBox* FFixedTop;
    QSpinBox* FTopMs;
};

}  // namespace harrowmark::app
