/*
 * Shows a host's logged outcomes over a time range as a timeline, with figures, a list of outages
 * and an export of the evidence. Show empties the page's state and opens a reader; a timer then
 * calls ReadSlice, which reads for a short while at a time so that the window stays responsive.
 * Take feeds the points to the store, the summary and the outage finder, and Redraw brings the
 * list and the timeline up to date. The figures and WriteEvidence work on the store and on the
 * range of the last Show, not on what the boxes hold by then.
 */
#include "app/gui/HistoryPage.h"

#include "app/evidence/EvidencePack.h"
#include "app/evidence/StampDateTime.h"
#include "app/history/HistoryTime.h"
#include "app/history/RangeStatistics.h"
#include "app/history/RouteMarks.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSysInfo>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace harrowmark::app {

namespace {

// Returns the widget with its own type, so that the constructor's initialisers can create, name
// and store it in one expression.
template <typename TWidget>
TWidget* Named(const char* Name, TWidget* Widget)
{
    Widget->setObjectName(Name);
    return Widget;
}

}  // namespace

// The widgets are made without a parent; adding them to the layouts below gives them one, which
// then deletes them. Until SetFolder is called the logs are looked for beside the program, and the
// range starts as the last 24 hours.
THistoryPage::THistoryPage(QWidget* Parent)
    : QWidget(Parent), FFolder(QCoreApplication::applicationDirPath().toStdString() + "/"),
      FSliceTimer(new QTimer(this)), FViewFigures(new QTimer(this)), FHost(Named("Edit_HistoryHost", new QLineEdit)),
      FFrom(Named("Edit_HistoryFrom", new QDateTimeEdit(QDateTime::currentDateTime().addDays(-1)))),
      FTo(Named("Edit_HistoryTo", new QDateTimeEdit(QDateTime::currentDateTime()))),
      FStatus(Named("Label_HistoryStatus", new QLabel)), FStatistics(Named("Label_HistoryStatistics", new QLabel)),
      FSpanStatistics(Named("Label_HistorySpanStatistics", new QLabel)),
      FSelectionStatistics(Named("Label_HistorySelectionStatistics", new QLabel)),
      FOutageList(Named("List_HistoryOutages", new QListWidget)),
      FTimeline(Named("Timeline_History", new THistoryTimeline)),
      FLogScale(Named("CheckBox_HistoryLogScale", new QCheckBox("Log scale"))),
      FFixedTop(Named("CheckBox_HistoryFixedTop", new QCheckBox("Fixed top"))),
      FTopMs(Named("Edit_HistoryTopMs", new QSpinBox))
{
    auto* Bar = new QHBoxLayout;
    Bar->addWidget(new QLabel("Host : "));
    Bar->addWidget(FHost, 1);
    for (QDateTimeEdit* Edit : {FFrom, FTo}) Edit->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
    Bar->addWidget(new QLabel("From : "));
    Bar->addWidget(FFrom);
    Bar->addWidget(new QLabel("To : "));
    Bar->addWidget(FTo);
    auto* ShowButton = Named("Button_HistoryShow", new QPushButton("Show"));
    Bar->addWidget(ShowButton);
    auto* EvidenceButton = Named("Button_HistoryEvidence", new QPushButton("Evidence ..."));
    Bar->addWidget(EvidenceButton);
    connect(EvidenceButton, &QPushButton::clicked, this, [this] {
        // An empty name means that the dialog was cancelled.
        const QString Folder = QFileDialog::getExistingDirectory(this, "Folder for the evidence pack");
        if (!Folder.isEmpty()) WriteEvidence(Folder.toStdString());
    });
    Bar->addWidget(FStatus, 1);
    connect(ShowButton, &QPushButton::clicked, this, [this] { Show(); });
    // dateTimeChanged also fires when the program sets the time, so SetTo blocks it; otherwise To
    // would count as chosen by the operator and no longer follow the clock.
    connect(FTo, &QDateTimeEdit::dateTimeChanged, this, [this] { FToSet = true; });
    // textEdited fires for typing but not for setText, so SetMonitoredHost can fill the field
    // without setting this flag.
    connect(FHost, &QLineEdit::textEdited, this, [this] { FHostSet = true; });

    // Done once: Show empties and refills these same containers in place, and Redraw tells the
    // timeline of new contents with DataChanged.
    FTimeline->SetLog(FStore, FSummary, FGaps, TOutageRules{}.GapMs);
    connect(FTimeline, &THistoryTimeline::ViewChanged, this, [this] {
        // From here on Redraw leaves the view alone. Each further move restarts the timer, so the
        // figures are worked out once the view has rested for ViewFiguresMs and not for every step
        // of a drag.
        FViewMoved = true;
        FViewFigures->start(ViewFiguresMs);
    });
    connect(FTimeline, &THistoryTimeline::SelectionChanged, this, [this] { ShowSelectionFigures(); });
    FViewFigures->setSingleShot(true);
    connect(FViewFigures, &QTimer::timeout, this, [this] { ShowViewFigures(); });

    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Bar);
    Layout->addWidget(BuildOptions());
    Layout->addWidget(FTimeline, 1);
    for (QLabel* Label : {FStatistics, FSpanStatistics, FSelectionStatistics}) {
        Label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        Layout->addWidget(Label);
    }
    // Room for about six lines, the rest scrolls: with a font 16 pixels high this is 6 * 16 + 8 =
    // 104 pixels.
    FOutageList->setMaximumHeight(6 * FOutageList->fontMetrics().height() + 8);
    Layout->addWidget(FOutageList);
    // Activation covers the keyboard, the click below the mouse. Where one click raises both
    // signals, ShowOutage just sets the same view twice.
    connect(FOutageList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* Item) { ShowOutage(static_cast<std::size_t>(FOutageList->row(Item))); });
    connect(FOutageList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* Item) { ShowOutage(static_cast<std::size_t>(FOutageList->row(Item))); });
    connect(FSliceTimer, &QTimer::timeout, this, [this] { ReadSlice(); });
}

THistoryPage::~THistoryPage() = default;

QWidget* THistoryPage::BuildOptions()
{
    auto* Options = new QWidget;
    auto* Row = new QHBoxLayout(Options);
    Row->setContentsMargins(0, 0, 0, 0);
    FTopMs->setRange(1, 60000);
    FTopMs->setValue(200);
    FTopMs->setSuffix(" ms");
    FTopMs->setEnabled(false);
    // Serves both the check box and the spin box. An unticked box passes nullopt but leaves the
    // number in the spin box, so ticking it again brings the same top back.
    const auto ApplyTop = [this] {
        FTopMs->setEnabled(FFixedTop->isChecked());
        FTimeline->SetFixedTop(FFixedTop->isChecked() ? std::optional<double>(FTopMs->value()) : std::nullopt);
    };
    connect(FFixedTop, &QCheckBox::toggled, this, ApplyTop);
    connect(FTopMs, &QSpinBox::valueChanged, this, ApplyTop);
    connect(FLogScale, &QCheckBox::toggled, this, [this](bool On) { FTimeline->SetLogScale(On); });
    Row->addWidget(FLogScale);
    Row->addWidget(FFixedTop);
    Row->addWidget(FTopMs);
    Row->addWidget(new QLabel("   Drag to pan, wheel to zoom, Shift+drag to select, double click for everything"), 1);
    return Options;
}

// The new folder is read from the next Show on. A change ends a reading under way, since its
// reader was opened on the old folder; the same folder again leaves it running.
void THistoryPage::SetFolder(const std::string& Folder)
{
    if (Folder == FFolder) return;
    FSliceTimer->stop();
    FReader.reset();
    FFolder = Folder;
}

void THistoryPage::SetMonitoredHost(const std::string& Host)
{
    // Once the operator has typed a host, a change of the monitored host no longer replaces it.
    if (!FHostSet) FHost->setText(QString::fromStdString(Host));
}

void THistoryPage::SetAlertLevel(std::optional<double> LatencyMs)
{
    FAlertLevel = LatencyMs;
    // Without a level the list is empty, which takes an earlier threshold away.
    FTimeline->SetThresholds(LatencyMs ? std::vector<double>{*LatencyMs} : std::vector<double>{});
}

void THistoryPage::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // Moves To up to the present each time the page appears, until the operator picks a time.
    if (!FToSet) SetTo(QDateTime::currentDateTime());
}

void THistoryPage::SetTo(const QDateTime& When)
{
    const QSignalBlocker Quiet(FTo);
    FTo->setDateTime(When);
}

void THistoryPage::Show()
{
    // The box shows whole seconds; the reading goes up to this very moment,
    // so the outcome logged a moment ago is in it.
    const QDateTime Now = QDateTime::currentDateTime();
    if (!FToSet) SetTo(Now);
    const QDateTime To = FToSet ? FTo->dateTime() : Now;
    // The timer stops before the reader goes, because ReadSlice uses FReader without testing it.
    FSliceTimer->stop();
    FViewFigures->stop();
    FReader.reset();
    FStore.Clear();
    FSummary.Clear();
    // The finder carries state from point to point, so a new reading needs a new one.
    FFinder = TOutageFinder();
    FGaps.clear();
    FAddress.clear();
    FOutages.clear();
    FOutageList->clear();
    FFirstDrawn = false;
    FViewMoved = false;
    for (QLabel* Label : {FStatistics, FSpanStatistics, FSelectionStatistics}) Label->clear();
    // Kept apart from the boxes, which may be edited afterwards: figures and evidence must name
    // the range and host that were read.
    FShownHost = FHost->text().trimmed().toStdString();
    FShownFrom = StampOf(FFrom->dateTime());
    FShownTo = StampOf(To);
    {
        // These changes are the program's own: a ViewChanged let through would set FViewMoved and
        // stop Redraw from fitting the view to the data.
        const QSignalBlocker Quiet(FTimeline);
        FTimeline->SetSelection(std::nullopt);
        FTimeline->SetOutages({});
        FTimeline->SetRouteMarks({});
        FTimeline->SetBounds(FShownFrom, FShownTo);
        FTimeline->SetView(FShownFrom, FShownTo);
    }
    const THistoryQuery Query{FShownHost, FShownFrom, FShownTo};
    try {
        FReader = std::make_unique<THistoryReader>(FFolder, "harrowmark", Query);
    } catch (const std::exception& Error) {
        ShowError(Error.what());
        return;
    }
    try {
        FTimeline->SetRouteMarks(ReadRouteMarks(FFolder, Query));
    } catch (const std::exception& Error) {
        // The outcomes are the evidence; route changes only explain them.
        FSelectionStatistics->setText(QString("Route changes not shown: ") + Error.what());
    }
    FStatus->setText("Reading ...");
    // An interval of 0 runs a slice whenever the event loop has handled its waiting events.
    FSliceTimer->start(0);
}

// Ends a reading that failed. The caller has already stopped the slice timer; the rows read before
// the error stay and are drawn, and Finished is emitted as after a full reading.
void THistoryPage::ShowError(const std::string& Text)
{
    FReader.reset();
    FStatus->setText(QString::fromStdString(Text));
    Redraw();
    emit Finished();
}

void THistoryPage::ReadSlice()
{
    bool More = true;
    QElapsedTimer Slice;
    Slice.start();
    try {
        // Reads in steps of StepRows and looks at the clock between them, so a slice can exceed
        // SliceMs by the time of one step.
        while (More && !Slice.hasExpired(SliceMs)) {
            FSlice.clear();
            More = FReader->ReadSlice(StepRows, FSlice);
            Take(FSlice);
        }
    } catch (const std::exception& Error) {
        FSliceTimer->stop();
        ShowError(Error.what());
        return;
    }
    FStatus->setText(QString("%1 rows read, %2 outcomes%3")
                         .arg(FReader->RowsRead())
                         .arg(FStore.Count())
                         .arg(More ? " ..." : ""));
    // Drawing costs time too, so between the first and the last slice it happens only once
    // RedrawMs has passed. FFirstDrawn is tested first because FSinceRedraw may not have been
    // started yet.
    if (!FFirstDrawn || !More || FSinceRedraw.hasExpired(RedrawMs)) {
        Redraw();
        FSinceRedraw.start();
    }
    if (!FFirstDrawn) {
        FFirstDrawn = true;
        emit FirstDrawn();
    }
    if (More) return;
    FSliceTimer->stop();
    // The address must be fetched before the reader is destroyed.
    FAddress = FReader->Address();
    FReader.reset();
    FStatistics->setText(FiguresText("all", FShownFrom, FShownTo));
    ShowViewFigures();
    emit Finished();
}

void THistoryPage::Take(const std::vector<THistoryPoint>& Points)
{
    for (const THistoryPoint& Point : Points) {
        // Count() is the index this point is about to get, so the gap is noted before the point is
        // appended: with 10 outcomes stored, a gap before the next one is noted as 10, where
        // Append then puts it.
        if (FFinder.Add(Point)) FGaps.push_back(FStore.Count());
        FStore.Append(Point.Stamp, Point.Outcome);
        FSummary.Append(Point.Outcome);
    }
}

void THistoryPage::Redraw()
{
    ListOutages();
    FTimeline->SetOutages(FOutages);
    // Until the operator moves it, the view spans what was read.
    if (!FViewMoved && !FStore.Empty()) {
        const QSignalBlocker Quiet(FTimeline);
        // The extra second keeps the last outcome off the right edge and gives a single outcome a
        // width: one at 5000 is shown in 5000 to 6000.
        FTimeline->SetView(FStore.Outcome(0).Stamp, FStore.Outcome(FStore.Count() - 1).Stamp + 1000);
    }
    FTimeline->DataChanged();
}

void THistoryPage::ListOutages()
{
    FOutages = FFinder.Finished();
    // Ended outages stay as they are: only the last line may change.
    while (FOutageList->count() > 0 && static_cast<std::size_t>(FOutageList->count()) >= FOutages.size()) {
        delete FOutageList->takeItem(FOutageList->count() - 1);
    }
    // Lines are added in the order of FOutages, so a row's number is its outage's index, which
    // ShowOutage relies on.
    for (auto I = static_cast<std::size_t>(FOutageList->count()); I < FOutages.size(); ++I) {
        const TOutage& O = FOutages[I];
        const QString Worst = O.WorstRoundTripMs > 0 ? QString("%1 ms").arg(O.WorstRoundTripMs) : QString("-");
        // The first arg call fills %1 to %3 together; each later one fills the lowest marker left,
        // so their order matters.
        FOutageList->addItem(QString("%1  to  %2   %3   %4 lost   worst %5")
                                 .arg(QString::fromStdString(HistoryTimeText(O.Start)),
                                      QString::fromStdString(HistoryTimeText(O.End)),
                                      QString::fromStdString(DurationText(O.DurationMs())))
                                 .arg(O.Lost)
                                 .arg(Worst));
    }
}

void THistoryPage::ShowOutage(std::size_t Index)
{
    // Also catches a row of -1, which the cast to an unsigned type turns into a huge index.
    if (Index >= FOutages.size()) return;
    const TOutage& O = FOutages[Index];
    // Leaves the outage's own length on each side, but at least a minute: 10 seconds are shown
    // within 130 seconds, 5 minutes within 15.
    const double Margin = std::max(O.DurationMs(), 60000.0);
    FTimeline->SetView(O.Start - Margin, O.End + Margin);
    // The figures are worked out right away, so a delayed run that SetView may have started is not
    // needed.
    FViewFigures->stop();
    ShowViewFigures();
}

QString THistoryPage::FiguresText(const char* Label, double From, double To) const
{
    // Last is one past the end. Searching for To + 1 keeps an outcome stamped exactly To: for 5000
    // the range ends before the first stamp of 5001 or later.
    const std::size_t First = FStore.LowerBound(From), Last = FStore.LowerBound(To + 1);
    return QString("%1 %2 to %3: %4")
        .arg(Label, QString::fromStdString(HistoryTimeText(From)), QString::fromStdString(HistoryTimeText(To)),
             QString::fromStdString(RangeSummaryText(SummarizeRange(FStore, First, Last))));
}

void THistoryPage::ShowViewFigures()
{
    FSpanStatistics->setText(FiguresText("view", FTimeline->ViewFrom(), FTimeline->ViewTo()));
}

void THistoryPage::ShowSelectionFigures()
{
    const auto Range = FTimeline->Selection();
    FSelectionStatistics->setText(Range ? FiguresText("selected", Range->first, Range->second) : QString());
}

void THistoryPage::WriteEvidence(const std::string& Folder)
{
    // During a reading the store and the outages are incomplete, and the pack would be too.
    if (Reading()) {
        FStatus->setText("Wait until the reading ends, then write the evidence");
        return;
    }
    const auto Range = FTimeline->Selection();
    // The selection wins; without one the whole range of the last Show is written.
    const double From = Range ? Range->first : FShownFrom, To = Range ? Range->second : FShownTo;
    const std::size_t First = FStore.LowerBound(From), Last = FStore.LowerBound(To + 1);
    if (First >= Last) {
        FStatus->setText(Range ? "No rows in the selected range to write" : "No rows to write: Show a range with some first");
        return;
    }
    std::vector<TOutage> Outages;
    // Keeps each outage that touches the range, with its full times: for 1000 to 5000 an outage
    // from 4000 to 9000 is kept and still ends at 9000.
    std::copy_if(FOutages.begin(), FOutages.end(), std::back_inserter(Outages),
                 [&](const TOutage& O) { return O.End >= From && O.Start <= To; });
    TEvidence Evidence{FShownHost, FAddress, QSysInfo::machineHostName().toStdString(), From, To, {}, std::move(Outages)};
    Evidence.Points.reserve(Last - First);
    FStore.ForEach(First, Last, [&](const TStoredOutcome& O) { Evidence.Points.push_back({O.Stamp, O.Outcome}); });
    try {
        // A failed write ends up in the status line, and the page's data stays as it was for
        // another try.
        WriteEvidencePack(Folder, Evidence);
    } catch (const std::exception& Error) {
        FStatus->setText(QString::fromStdString(Error.what()));
        return;
    }
    FStatus->setText(QString("Evidence of %1 outcomes written to %2").arg(Last - First).arg(QString::fromStdString(Folder)));
}

}  // namespace harrowmark::app
